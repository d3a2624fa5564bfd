// A window's frames: drawn only when something changed, nothing drawn while the window is out
// of sight though its frames go on, and the first frame back showing everything that changed
// meanwhile. The window's drawing runs here on an off-screen display.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/AppLoop.h"
#include "engine/Display.h"
#include "engine/Renderer.h"
#include "game/GameHost.h"
#include "game/save/SecurityPlayerPrefs.h"
#include "platform/clock/Clock.h"
#include "platform/store/SettingsStore.h"

namespace {

class WindowFrames : public ::testing::Test {
protected:
    void SetUp() override {
        SecurityPlayerPrefs::SetStore(&store);
        host = std::make_unique<GameHost>(7, *platform::ParseIsoUtc("2026-12-23T09:00:00Z"), ScreenInfo{});
        host->Start();
        display = engine::Display::OpenHeadless(640, 1136);
        ASSERT_TRUE(display);
        loop = std::make_unique<AppLoop>(*host, display.get(), ScreenInfo{}, /*headless=*/false);
    }
    void TearDown() override {
        loop.reset();
        host.reset();
        SecurityPlayerPrefs::SetStore(nullptr);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) ASSERT_TRUE(loop->StepFrame());
    }

    platform::MemorySettingsStore store;
    std::unique_ptr<GameHost> host;
    std::unique_ptr<engine::Display> display;
    std::unique_ptr<AppLoop> loop;
};

TEST_F(WindowFrames, OutOfSightNothingIsDrawnWhileFramesGoOnAndTheFirstFrameBackShowsEverything) {
    Frames(30);
    EXPECT_EQ(loop->presented(), 30);  // the free-credit button's glow changes every frame

    loop->ToBackground();
    const long presented = loop->presented(), stepped = host->loop().frameCount();
    const double time = host->loop().time();
    Frames(120);
    EXPECT_EQ(loop->presented(), presented);
    EXPECT_EQ(host->loop().frameCount(), stepped + 120);
    EXPECT_NEAR(host->loop().time(), time + 2.0, 1e-9);  // its timers and sequences keep their times

    loop->ToForeground();
    Frames(1);
    EXPECT_EQ(loop->presented(), presented + 1);
    // The frame shown is the whole frame of the tree as it is now.
    auto reference = engine::Display::OpenHeadless(640, 1136);
    engine::Renderer whole(*reference);
    whole.Draw(*host->root(), host->metrics().WIN_SIZE);
    std::vector<uint8_t> shown, expected;
    engine::PixelSize a, b;
    ASSERT_TRUE(display->ReadPixels(shown, a) && reference->ReadPixels(expected, b));
    EXPECT_EQ(a, b);
    EXPECT_TRUE(shown == expected);
}

}  // namespace
