#include "game/ScreenMetrics.h"

#include <algorithm>

ScreenMetrics ScreenMetrics::Compute(const ScreenInfo& s) {
    ScreenMetrics m;
    const float designAspect = DESIGN_WIDTH / DESIGN_HEIGHT;
    // Fit the design screen inside the safe area, filling it in one direction.
    m.unitsPerPixel = s.safeWidth / s.safeHeight > designAspect ? DESIGN_HEIGHT / s.safeHeight
                                                                : DESIGN_WIDTH / s.safeWidth;
    const float a = m.unitsPerPixel;
    m.SAFE_SIZE = {s.safeWidth * a, s.safeHeight * a};
    m.WIN_SIZE = {s.width * a, s.height * a};
    m.SAFE_POSITION = engine::Vec2{s.safeX * a, s.safeY * a} + (m.SAFE_SIZE - m.WIN_SIZE) / 2.0f;
    // 90 density-independent pixels, capped at 15 % of the screen; the floor wins over the cap.
    m.BANNER_HEIGHT = std::max(std::min(a * s.dpi * 90.0f / 160.0f, 0.15f * m.WIN_SIZE.y), 100.0f);
    return m;
}
