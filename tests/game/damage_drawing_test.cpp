// Drawing only what changed gives the pixels of drawing everything: one seeded session (the
// idle glow, spins up to a win and its coins, every popup, a rewarded video) drawn frame by
// frame by two renderers, one whole and one by damage, on screens of the design's size and of
// a window's, whose pictures are scaled.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <cmath>
#include <memory>
#include <set>
#include <utility>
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
        byDamage->DrawChanges(*host->root(), world);
        // What a frame left to the host is left out of the whole frame it is compared with.
        std::vector<engine::Element*> hidden;
        for (const engine::AnimationLeftOut& a : byDamage->animationsLeftOut())
            if (engine::Element* e = a.kind == engine::HostedAnimation::Kind::Pulse ? Glow() : Lamps()) hidden.push_back(e);
        for (engine::Element* e : hidden) e->SetActive(false);
        whole->Draw(*host->root(), world);
        for (engine::Element* e : hidden) e->SetActive(true);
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
    // The free-credit button's glow: the picture pulsing over it.
    engine::Element* Glow() {
        engine::Element* button = Find(names::FREE_CREDIT_BUTTON);
        return button ? button->Find("cover") : nullptr;
    }
    // The machine's chasing lamps: frames drawn over it in turn.
    engine::Element* Lamps() {
        engine::Element* bg = Find("BG");
        if (!bg) return nullptr;
        for (const auto& child : bg->children())
            if (child->image && child->image->picture.rfind("Images/machine_", 0) == 0) return child.get();
        return nullptr;
    }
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

// A browser's page runs the screen's idle animations itself (the glow's pulse on the free-credit
// button, the machine's chasing lamps) while nothing covers them: the frames then leave them
// out and the idle screen draws nothing at all; a popup over them has them drawn in the frames
// again, with the pixels of whole frames.
TEST_P(DamageDrawing, TheIdleAnimationsAreLeftToTheHostWhileNothingCoversThem) {
    using Kind = engine::HostedAnimation::Kind;
    byDamage->leaveAnimationsToHost = true;
    Frames(90, "the idle main screen");
    engine::Element* glow = Glow();
    engine::Element* lamps = Lamps();
    ASSERT_TRUE(glow && glow->image && lamps && lamps->image);
    ASSERT_EQ(byDamage->animationsLeftOut().size(), 2u);
    const engine::AnimationLeftOut pulse = byDamage->animationsLeftOut()[0];
    const engine::AnimationLeftOut chase = byDamage->animationsLeftOut()[1];
    EXPECT_EQ(pulse.kind, Kind::Pulse);
    EXPECT_EQ(pulse.pictures, std::vector<std::string>{"Images/bt_free_fire"});
    EXPECT_FLOAT_EQ(pulse.seconds, 1.0f);
    EXPECT_EQ(chase.kind, Kind::Frames);
    EXPECT_EQ(chase.pictures, (std::vector<std::string>{"Images/machine_1", "Images/machine_2", "Images/machine_3"}));
    EXPECT_NEAR(chase.seconds, 0.5f, 1e-4f);

    // Idle, the glow pulses and the lamps chase on, and no frame draws anything; the host is
    // told where in their cycles they stand: the lamps' frame is the one the game shows.
    float lowest = 1, highest = 0;
    std::set<std::string> lampsShown;
    for (int i = 0; i < 90; ++i) {
        host->Step();
        lowest = std::min(lowest, glow->image->color.a);
        highest = std::max(highest, glow->image->color.a);
        lampsShown.insert(lamps->image->picture);
        EXPECT_FALSE(byDamage->DrawChanges(*host->root(), world)) << "idle frame " << i;
        ASSERT_EQ(byDamage->animationsLeftOut().size(), 2u);
        const engine::AnimationLeftOut& now = byDamage->animationsLeftOut()[1];
        EXPECT_TRUE(now.SameAs(chase));
        const size_t shown = size_t(std::floor((now.at + 1e-6) / now.seconds)) % now.pictures.size();
        EXPECT_EQ(now.pictures[shown], lamps->image->picture) << "idle frame " << i << ", at " << now.at;
    }
    EXPECT_GT(highest - lowest, 0.5f) << "the glow pulses meanwhile";
    EXPECT_EQ(lampsShown.size(), 3u) << "the lamps chase meanwhile";

    // The frame kept is the screen without either; each one's pixels lie in its rectangle.
    const auto wholeFrame = [&](std::vector<engine::Element*> without) {
        for (engine::Element* e : without) e->SetActive(false);
        whole->Draw(*host->root(), world);
        for (engine::Element* e : without) e->SetActive(true);
        std::vector<uint8_t> px;
        engine::PixelSize size;
        EXPECT_TRUE(wholeDisplay->ReadPixels(px, size));
        return px;
    };
    std::vector<uint8_t> kept;
    engine::PixelSize size;
    ASSERT_TRUE(damageDisplay->ReadPixels(kept, size));
    const std::vector<uint8_t> bare = wholeFrame({glow, lamps});
    EXPECT_EQ(kept, bare);
    for (const auto& [e, a] : {std::pair{glow, pulse}, std::pair{lamps, chase}}) {
        const float alpha = std::exchange(glow->image->color.a, 1.0f);  // the glow at its brightest
        const std::vector<uint8_t> with = wholeFrame({e == glow ? lamps : glow});
        glow->image->color.a = alpha;
        long own = 0, outside = 0;
        for (size_t i = 0; i < with.size(); i += 4) {
            if (std::memcmp(&with[i], &bare[i], 4) == 0) continue;
            ++own;
            const int x = int(i / 4 % size_t(size.w)), y = int(i / 4 / size_t(size.w));
            outside += x < a.area.x || y < a.area.y || x >= a.area.x + a.area.w || y >= a.area.y + a.area.h;
        }
        EXPECT_GT(own, 100) << a.pictures.front();
        EXPECT_EQ(outside, 0) << a.pictures.front();
    }

    // Held, the button pauses its glow: only the lamps are the host's, and no glow shows.
    engine::Input finger;
    finger.PointerDown(*host->root(), Find(names::FREE_CREDIT_BUTTON)->WorldPosition());
    ASSERT_EQ(finger.pressed(), Find(names::FREE_CREDIT_BUTTON));
    Frames(3, "the button held");
    ASSERT_EQ(byDamage->animationsLeftOut().size(), 1u);
    EXPECT_EQ(byDamage->animationsLeftOut()[0].kind, Kind::Frames);
    finger.Cancel();

    // Under a popup they are the frames' again (each compared with whole frames), and once it
    // has closed the host's.
    ASSERT_TRUE(Tap(names::FREE_CREDIT_BUTTON));
    Frames(45, "the free credits over them");
    EXPECT_TRUE(byDamage->animationsLeftOut().empty());
    ClearScreen("closing the free credits");
    Frames(30, "the idle main screen again");
    EXPECT_EQ(byDamage->animationsLeftOut().size(), 2u);

    // Off again, the frames draw them themselves, as whole frames do.
    byDamage->leaveAnimationsToHost = false;
    Frames(40, "drawn by the frames again");
    EXPECT_TRUE(byDamage->animationsLeftOut().empty());
    EXPECT_FALSE(mismatched);
}

INSTANTIATE_TEST_SUITE_P(Screens, DamageDrawing, ::testing::Values(Screen{640, 1136}, Screen{450, 800}, Screen{1136, 640}),
                         [](const auto& info) { return std::to_string(info.param.w) + "x" + std::to_string(info.param.h); });

}  // namespace
