#pragma once
#include <array>
#include <vector>

#include "engine/Element.h"

class Reel;
class Number;
class Blink;

// The three full-screen view containers the game builds on, found by name at the start and
// drawn in this order: "CoverView" lies over "FreeView", which lies over "GameView".
struct ViewContainers {
    engine::ElementRef gameView;   // the main screen, its coin shower, the free games' popups and caption
    engine::ElementRef freeView;   // the free-credits popup and its coin shower
    engine::ElementRef coverView;  // the settings popup, alerts, confirmations, the promotion banner
};

// What the game keeps of its main screen once it is built: the parts that the spin cycle,
// the win effects and the popups change.
struct MainScreen {
    std::vector<Reel*> _reels;                          // index 0 = the left reel
    std::vector<engine::Image*> _lights;                // the lit lamps; index = 3 × column + row
    std::vector<engine::Image*> _paylines;              // the payline overlays; index = line − 1
    std::vector<engine::ElementRef> _paylineElements;   // the elements that carry _paylines
    Number* creditNumber_main = nullptr;
    Number* winNumber = nullptr;
    engine::Label* betNumber = nullptr;
    engine::Label* lineNumber = nullptr;
    std::array<engine::ElementRef, 5> buttons;          // spin, bet, lines, leaderboard, free credits
    Blink* freeCreditBlink = nullptr;                   // the glow on the free-credit button
};
