#pragma once
#include <string>
#include <vector>

#include "engine/Element.h"
#include "engine/Math.h"

class Game;

// What a screen reader is offered of the screen now: every button a finger can press, in
// reading order, and the popups, dialogs and service screens open over the machine, each
// named by its title. A front end lays real buttons over the drawn ones from it (the browser's
// accessible layer) and presses one with a tap at its centre, through the input's own path.
struct AccessibleScreen {
    struct Dialog {
        std::string title;
    };
    struct Button {
        std::string caption;
        engine::Vec2 centre, size;  // world coordinates in design units, y up
        int dialog = -1;            // index into dialogs; -1: on the main screen
        bool isBack = false;        // the dialog's close or cancel
    };
    std::vector<Dialog> dialogs;
    std::vector<Button> buttons;

    static AccessibleScreen Of(const Game& game, engine::Element& root);
    // As JSON, rectangles as shares of a view of worldSize design units around the origin,
    // measured from its top-left corner: {"dialogs":[{"title":…}],"buttons":[{"caption":…,
    // "x":…,"y":…,"w":…,"h":…,"dialog":…,"back":…}]}.
    std::string ToJson(engine::Vec2 worldSize) const;
};
