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
    m.PlaceBoard(m.BANNER_HEIGHT);
    return m;
}

void ScreenMetrics::PlaceBoard(float bannerHeight) {
    BOARD_POSITION = SAFE_POSITION;
    BOARD_SCALE = 1;
    const float bannerTop = -WIN_SIZE.y / 2 + bannerHeight;
    if (SAFE_POSITION.y + BOARD_BUTTONS_BOTTOM >= bannerTop) return;
    const float safeTop = SAFE_POSITION.y + SAFE_SIZE.y / 2;
    BOARD_SCALE = std::clamp((safeTop - bannerTop) / (BOARD_TOP - BOARD_BUTTONS_BOTTOM), 0.1f, 1.0f);
    BOARD_POSITION.y = bannerTop - BOARD_BUTTONS_BOTTOM * BOARD_SCALE;
}
