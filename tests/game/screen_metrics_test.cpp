/*
 * Feeds screen sizes, usable rectangles and densities through ScreenMetrics::Compute and compares
 * the resulting scale, sizes, offset and banner height with a table. Each row runs under its own
 * trace label, so a failure names the screen that caused it.
 */
#include <gtest/gtest.h>

#include "game/ScreenMetrics.h"

TEST(ScreenMetrics, DesignScreenFitsTheSafeArea) {
    struct Case {
        const char* what;
        ScreenInfo screen;
        float a;
        engine::Vec2 safeSize, safePosition, winSize;
        float banner;
    };
    // The scale is the larger of 640 / width and 1136 / height: the tablet takes 1136 / 2048,
    // about 0.555, over 640 / 1536, about 0.417. The notch row's offset is (2280 - 2400) / 2 * 640
    // / 1080 = -35.56, the shift of the usable centre from the screen centre.
    const Case cases[] = {
        {"design screen, 0 dpi", {640, 1136, 0, 0, 640, 1136, 0}, 1, {640, 1136}, {0, 0}, {640, 1136}, 100},
        {"tall phone", {1080, 2400, 0, 0, 1080, 2400, 420}, 640.f / 1080, {640, 1422.22f}, {0, 0}, {640, 1422.22f}, 140},
        {"notch at the top", {1080, 2400, 0, 0, 1080, 2280, 420}, 640.f / 1080, {640, 1351.11f}, {0, -35.56f},
         {640, 1422.22f}, 140},
        {"bar at the bottom", {1080, 2400, 0, 120, 1080, 2280, 420}, 640.f / 1080, {640, 1351.11f}, {0, 35.56f},
         {640, 1422.22f}, 140},
        {"tablet fits the height", {1536, 2048, 0, 0, 1536, 2048, 264}, 1136.f / 2048, {852, 1136}, {0, 0},
         {852, 1136}, 100},
        {"high density", {1440, 2560, 0, 0, 1440, 2560, 640}, 640.f / 1440, {640, 1137.78f}, {0, 0},
         {640, 1137.78f}, 160},
        {"banner capped at 15 %", {640, 1136, 0, 0, 640, 1136, 400}, 1, {640, 1136}, {0, 0}, {640, 1136}, 170.4f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto m = ScreenMetrics::Compute(c.screen);
        EXPECT_NEAR(m.unitsPerPixel, c.a, 1e-6);
        EXPECT_NEAR(m.SAFE_SIZE.x, c.safeSize.x, 0.01);
        EXPECT_NEAR(m.SAFE_SIZE.y, c.safeSize.y, 0.01);
        EXPECT_NEAR(m.SAFE_POSITION.x, c.safePosition.x, 0.01);
        EXPECT_NEAR(m.SAFE_POSITION.y, c.safePosition.y, 0.01);
        EXPECT_NEAR(m.WIN_SIZE.x, c.winSize.x, 0.01);
        EXPECT_NEAR(m.WIN_SIZE.y, c.winSize.y, 0.01);
        EXPECT_NEAR(m.BANNER_HEIGHT, c.banner, 0.01);
    }
}
