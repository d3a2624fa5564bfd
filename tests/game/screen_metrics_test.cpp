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

// The board (machine and buttons) keeps its buttons clear of the banner's band along the
// screen's bottom: where the safe area leaves room below it, it stays in the middle; in a
// landscape phone it rises, and where even that is too low it is drawn smaller.
TEST(ScreenMetrics, TheBoardRisesAboveTheBannerWhereItWouldReachTheButtons) {
    struct Case {
        const char* what;
        ScreenInfo screen;
        float boardY, boardScale;
    };
    const Case cases[] = {
        {"design screen", {640, 1136, 0, 0, 640, 1136, 0}, 0, 1},
        {"tall phone", {1080, 2400, 0, 0, 1080, 2280, 420}, -35.56f, 1},
        {"landscape phone: up by the banner's reach", {2532, 1170, 0, 0, 2532, 1170, 480}, 50.4f, 1},
        {"landscape phone whose safe area already lifts it clear", {2532, 1170, 141, 63, 2250, 1107, 480}, 32.33f, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto m = ScreenMetrics::Compute(c.screen);
        EXPECT_NEAR(m.BOARD_POSITION.x, m.SAFE_POSITION.x, 0.01);
        EXPECT_NEAR(m.BOARD_POSITION.y, c.boardY, 0.01);
        EXPECT_NEAR(m.BOARD_SCALE, c.boardScale, 1e-4);
        const float bannerTop = -m.WIN_SIZE.y / 2 + m.BANNER_HEIGHT;
        EXPECT_GE(m.BOARD_POSITION.y + ScreenMetrics::BOARD_BUTTONS_BOTTOM * m.BOARD_SCALE, bannerTop - 0.01f);
        EXPECT_LE(m.BOARD_POSITION.y + ScreenMetrics::BOARD_TOP * m.BOARD_SCALE,
                  m.SAFE_POSITION.y + m.SAFE_SIZE.y / 2 + 0.01f);
    }
    // A banner taller than the safe area above it leaves: the board is drawn smaller, its
    // buttons just above the banner and its top at the safe area's.
    auto m = ScreenMetrics::Compute({2532, 1170, 0, 0, 2532, 1170, 480});
    m.PlaceBoard(400);
    EXPECT_NEAR(m.BOARD_SCALE, (568.0f + 168.0f) / 920.0f, 1e-4);
    EXPECT_NEAR(m.BOARD_POSITION.y + ScreenMetrics::BOARD_BUTTONS_BOTTOM * m.BOARD_SCALE, -168, 0.01);
    EXPECT_NEAR(m.BOARD_POSITION.y + ScreenMetrics::BOARD_TOP * m.BOARD_SCALE, 568, 0.01);
}
