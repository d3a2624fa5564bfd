#pragma once
#include <string>
#include <vector>

#include "engine/Element.h"
#include "engine/Math.h"

namespace engine {

// A button a finger can press now: active, interactable, and the one the input's own hit test
// finds at its centre (nothing drawn over it takes the tap there).
struct PressableButton {
    Element* element = nullptr;
    std::string caption;  // what it says: its caption, else its labels' texts, else its name
    Vec2 centre;          // world coordinates in design units, y up
    Vec2 size;            // of the rectangle that takes its taps, in design units
};

// Every button a finger can press now, in the screen's reading order: rows from the top, each
// row from the left (centres less than half a button's height apart share a row).
std::vector<PressableButton> PressableButtons(Element& root);

// The words of a button: Button::caption when set, else the texts of the labels in its subtree
// (rich-text tags removed, lines joined), else its element's name.
std::string CaptionOf(const Element& button);
// A label's text as it reads: tags removed, line breaks and runs of spaces as one space.
std::string PlainText(const std::string& richText);

}  // namespace engine
