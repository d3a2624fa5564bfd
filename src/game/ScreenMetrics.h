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

    float unitsPerPixel = 1;  // a
    engine::Vec2 SAFE_SIZE, SAFE_POSITION, WIN_SIZE;
    float BANNER_HEIGHT = 100;

    static ScreenMetrics Compute(const ScreenInfo& s);
};
