// Drawing only what changed gives the pixels of drawing everything: one seeded session (the
// idle glow, spins up to a win and its coins, every popup, a rewarded video) drawn frame by
// frame by two renderers, one whole and one by damage, on screens of the design's size and of
// a window's, whose pictures are scaled.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/Display.h"
#include "engine/Input.h"
#include "engine/Renderer.h"
#include "game/Controls.h"
#include "game/ElementNames.h"
#include "game/GameHost.h"
#include "game/save/SecurityPlayerPrefs.h"
#include "platform/ads/TestAdNetwork.h"
#include "platform/store/SettingsStore.h"

namespace {

struct Screen {
    int w, h;
};

class DamageDrawing : public ::testing::TestWithParam<Screen> {
protected:
    void SetUp() override {
        SecurityPlayerPrefs::SetStore(&store);
        std::string error;
        auto settings = platform::TestAdSettings::Parse("consent=not-required,length=2,delay=0", error);
        ASSERT_TRUE(settings) << error;
        network = platform::TestAdNetwork::Create(*settings, dir.path());
        GameServices services;
        services.ads = &network->ads();
        services.videoAds = &network->videoAds();
        const Screen screen = GetParam();
        host = std::make_unique<GameHost>(7, *platform::ParseIsoUtc("2026-12-23T09:00:00Z"),
                                          ScreenInfo{float(screen.w), float(screen.h), 0, 0, float(screen.w), float(screen.h), 0}, std::chrono::seconds(0),
                                          services);
        network->Attach(host->serviceLayer(), {float(screen.w), float(screen.h), 0, host->metrics().WIN_SIZE});
        host->Start();
        controls = std::make_unique<Controls>(host->game(), *host->root());
        wholeDisplay = engine::Display::OpenHeadless(screen.w, screen.h);
        damageDisplay = engine::Display::OpenHeadless(screen.w, screen.h);
        ASSERT_TRUE(wholeDisplay && damageDisplay);
        whole = std::make_unique<engine::Renderer>(*wholeDisplay);
        byDamage = std::make_unique<engine::Renderer>(*damageDisplay);
        const engine::Vec2 win = host->metrics().WIN_SIZE;
        const float scale = std::min(float(screen.w) / win.x, float(screen.h) / win.y);
        world = engine::Vec2{float(screen.w), float(screen.h)} / scale;
    }
    void TearDown() override {
        byDamage.reset();
        whole.reset();
        host.reset();
        network.reset();
        SecurityPlayerPrefs::SetStore(nullptr);
    }

    // One frame, drawn both ways; the first frame that differs fails the test with where.
    void Frame(const std::string& during) {
        host->Step();
        whole->Draw(*host->root(), world);
        byDamage->DrawChanges(*host->root(), world);
        ++frames;
        if (mismatched) return;
        std::vector<uint8_t> a, b;
        engine::PixelSize sa, sb;
        ASSERT_TRUE(wholeDisplay->ReadPixels(a, sa) && damageDisplay->ReadPixels(b, sb));
        ASSERT_EQ(sa, sb);
        if (a != b) {
            size_t at = 0;
            while (a[at] == b[at]) ++at;
            const size_t pixel = at / 4;
            ADD_FAILURE() << "frame " << frames << " (" << during << ") differs first at pixel (" << pixel % size_t(sa.w)
                          << ", " << pixel / size_t(sa.w) << ")";
            mismatched = true;
        }
    }
    void Frames(int n, const std::string& during) {
        for (int i = 0; i < n && !mismatched; ++i) Frame(during);
    }
    bool FramesUntil(const std::function<bool()>& done, double maxSeconds, const std::string& during) {
        for (long i = 0; i < long(maxSeconds * 60) && !mismatched; ++i) {
            if (done()) return true;
            Frame(during);
        }
        return done();
    }
    engine::Element* Find(const std::string& name) { return host->root()->Find(name); }
    bool Tap(const std::string& name) { return engine::Input::Tap(*host->root(), name); }
    bool MachineCovered() {
        engine::Element* spin = Find(names::SPIN_BUTTON);
        return spin && engine::Input::ButtonAt(*host->root(), spin->WorldPosition()) != spin;
    }
    // Full-screen ads (they come between popups) watched to their end and closed, and whatever
    // else covers the machine closed as the back key closes it.
    void ClearScreen(const std::string& during) {
        for (int i = 0; i < 8 && !mismatched; ++i) {
            if (Find("AdFullScreen")) {
                Frames(150, during + ", a full-screen ad");
                Tap("AdClose");
            } else if (MachineCovered()) {
                if (!Tap(names::START_BUTTON)) controls->Back();
            } else {
                return;
            }
            Frames(30, during);
        }
    }

    testsupport::TempDir dir;
    platform::MemorySettingsStore store;
    std::shared_ptr<platform::TestAdNetwork> network;
    std::unique_ptr<GameHost> host;
    std::unique_ptr<Controls> controls;
    std::unique_ptr<engine::Display> wholeDisplay, damageDisplay;
    std::unique_ptr<engine::Renderer> whole, byDamage;
    engine::Vec2 world;
    long frames = 0;
    bool mismatched = false;
};

TEST_P(DamageDrawing, ASessionDrawnByDamageHasEveryFramesPixelsOfWholeFrames) {
    Frames(90, "the idle main screen");
    const long presentedIdle = byDamage->stats().drawnByDamage;

    // Spins until one wins, each played to its counted end.
    Game& game = host->game();
    bool won = false;
    for (int spin = 0; spin < 12 && !won && !mismatched; ++spin) {
        ASSERT_TRUE(Tap(names::SPIN_BUTTON));
        ASSERT_TRUE(FramesUntil([&] { return !game.IsSpinning(); }, 20, "a spin")) << "spin " << spin;
        won = game.machine().win() > 0;
        Frames(60, "after a spin");
    }
    EXPECT_TRUE(won) << "no win in twelve spins of this seed";

    struct PopupCase {
        const char* name;
        std::function<void()> open;
        const char* closedBy = nullptr;  // the button that closes it; else the back key
    };
    const std::vector<PopupCase> popups = {
        {"the pay table", [&] { game.ShowPaytable(); }},
        {"the settings", [&] { game.ShowSetting(); }},
        {"the free credits", [&] { ASSERT_TRUE(Tap(names::FREE_CREDIT_BUTTON)); }},
        {"an alert", [&] { game.ShowAlert("TITLE", "A body of text", "OK", nullptr); }},
        {"a confirmation", [&] { game.ShowConfirm("TITLE", "Sure?", "CANCEL", "OK", [](bool) {}); }},
        {"the review prompt", [&] { game.ShowReview(true); }},
        {"the free games' award", [&] { game.ShowFreeGamesAward(12); }, names::START_BUTTON},
        {"the free games' summary", [&] { game.ShowFreeGamesSummary(); }, names::START_BUTTON},
        {"the stake notice", [&] { game.ShowStakeNotice(); }},
    };
    for (const PopupCase& popup : popups) {
        ClearScreen(std::string("before ") + popup.name);
        popup.open();
        Frames(45, std::string("opening ") + popup.name);
        if (!popup.closedBy || !Tap(popup.closedBy)) controls->Back();
        Frames(45, std::string("closing ") + popup.name);
    }

    // A rewarded video from the free credits, watched to its end and closed.
    ClearScreen("before the video");
    ASSERT_TRUE(Tap(names::FREE_CREDIT_BUTTON));
    Frames(30, "the free credits");
    if (Tap("RewardAdsButton")) {
        ASSERT_TRUE(FramesUntil([&] { return Find("AdFullScreen") != nullptr; }, 5, "a video loading"));
        Frames(150, "a video");
        Tap("AdClose");
        Frames(60, "after the video");
    } else {
        ADD_FAILURE() << "no WATCH VIDEO button in the free credits";
    }
    controls->Back();
    Frames(60, "the end");

    EXPECT_FALSE(mismatched);
    // The glow is drawn by damage: every idle frame draws a little of the screen again.
    EXPECT_GT(presentedIdle, 0);
    EXPECT_LT(byDamage->stats().damagedPixels, whole->stats().frames * long(GetParam().w) * GetParam().h);
}

INSTANTIATE_TEST_SUITE_P(Screens, DamageDrawing, ::testing::Values(Screen{640, 1136}, Screen{450, 800}),
                         [](const auto& info) { return std::to_string(info.param.w) + "x" + std::to_string(info.param.h); });

}  // namespace
