#pragma once
#include <string>

#include "game/AccessibleScreen.h"

class GameSession;

// The game's side of the page's accessible layer (web/vortalux-access.js): after the frames of
// an animation frame it hands the page the buttons a finger can press and the dialogs open,
// only when they changed, so the page changes its DOM only then; what the game says aloud goes
// to the page's live region as it is said. A press on one of the page's buttons comes back
// here and is made as a tap at that button's centre, through the input's own path.
class AccessLayer {
public:
    explicit AccessLayer(GameSession& session);
    // After frames ran: the page is told the screen when it differs from what it was told last.
    void Update();
    // The page's button `index` of the screen it was told as `version`: a tap at its centre at
    // the next frame. False for a version or index that is not the current screen's.
    bool Press(long version, long index);

private:
    GameSession& _session;
    AccessibleScreen _screen;
    std::string _told;
    long _version = 0;
};
