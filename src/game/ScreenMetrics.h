#pragma once
#include "engine/Math.h"

// What the device tells about its screen, in pixels. The safe area's x, y are its
// lower-left corner measured from the screen's lower-left corner.
struct ScreenInfo {
    float width = 640, height = 1136;
    float safeX = 0, safeY = 0, safeWidth = 640, safeHeight = 1136;
    float dpi = 0;
};

// The design screen of 640 × 1136 units fitted into the safe area.
struct ScreenMetrics {
    static constexpr float DESIGN_WIDTH = 640.0f;
    static constexpr float DESIGN_HEIGHT = 1136.0f;

    // The board: the machine with its reels, counters and button row, 944 units high, from its
    // top down to the lower edge of the button row.
    static constexpr float BOARD_TOP = 472.0f;
    static constexpr float BOARD_BUTTONS_BOTTOM = -448.0f;

    float unitsPerPixel = 1;  // a
    engine::Vec2 SAFE_SIZE, SAFE_POSITION, WIN_SIZE;
    float BANNER_HEIGHT = 100;
    // Where the board's centre stands and its scale: at the safe area's centre, unless the
    // banner along the screen's bottom would reach the buttons.
    engine::Vec2 BOARD_POSITION;
    float BOARD_SCALE = 1;

    static ScreenMetrics Compute(const ScreenInfo& s);
    // The board clear of a banner of bannerHeight units along the screen's bottom: it rises
    // until its buttons stand above the banner and, where the safe area above the banner is
    // lower than the board, it is drawn smaller to fit there.
    void PlaceBoard(float bannerHeight);
};
