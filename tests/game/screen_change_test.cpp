// A game whose screen changes while it plays (a phone turned, a window or a page resized) is
// laid out as a game started on the new screen, with everything in play going on.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "engine/Input.h"
#include "game/Game.h"
#include "game/GameHost.h"
#include "game/save/SecurityPlayerPrefs.h"
#include "game/widgets/Reel.h"
#include "platform/clock/Clock.h"
#include "platform/store/SettingsStore.h"

using engine::Vec2;

namespace {

struct NamedScreen {
    const char* name;
    ScreenInfo screen;
};

// Phones in both orientations (with their notches on the side they turn to), a tablet and
// desktop windows.
const NamedScreen kPhonePortrait{"phone 1080x2400 portrait, notch at the top", {1080, 2400, 0, 0, 1080, 2280, 420}};
const NamedScreen kPhoneLandscape{"phone 2400x1080 landscape, notch on the left", {2400, 1080, 120, 0, 2280, 1080, 420}};
const NamedScreen kIphonePortrait{"phone 1170x2532", {1170, 2532, 0, 102, 1170, 2289, 480}};
const NamedScreen kIphoneLandscape{"phone 2532x1170", {2532, 1170, 141, 63, 2250, 1107, 480}};
const NamedScreen kSmallLandscape{"phone 1136x640 landscape", {1136, 640, 0, 0, 1136, 640, 326}};
const NamedScreen kDesign{"design screen 640x1136", {640, 1136, 0, 0, 640, 1136, 0}};
const NamedScreen kTablet{"tablet 1536x2048", {1536, 2048, 0, 0, 1536, 2048, 264}};
const NamedScreen kDesktop{"desktop 1600x900", {1600, 900, 0, 0, 1600, 900, 160}};
const NamedScreen kDesktopNarrow{"desktop 700x1000", {700, 1000, 0, 0, 700, 1000, 160}};

// One element a line: its name, world position and scale, the sizes of its picture and text
// box, its text and whether it shows; the whole tree in drawing order.
std::string Layout(engine::Element& e, const std::string& path = "") {
    char line[256];
    const Vec2 p = e.WorldPosition(), s = e.WorldScale();
    std::snprintf(line, sizeof line, " @%.2f,%.2f x%.3f,%.3f", p.x, p.y, s.x, s.y);
    std::string out = path + "/" + e.name() + line;
    if (e.image) {
        std::snprintf(line, sizeof line, " image %.2fx%.2f", e.image->size.x, e.image->size.y);
        out += line;
    }
    if (e.label) {
        std::snprintf(line, sizeof line, " label %.2fx%.2f \"", e.label->size.x, e.label->size.y);
        out += line + e.label->text + "\"";
    }
    out += e.activeSelf() ? "\n" : " hidden\n";
    for (auto& child : e.children()) out += Layout(*child, path + "/" + e.name());
    return out;
}

class ScreenChange : public ::testing::Test {
public:
    void TearDown() override {
        host.reset();
        SecurityPlayerPrefs::SetStore(nullptr);
    }
    void StartOn(const ScreenInfo& screen) {
        host.reset();
        store = std::make_unique<platform::MemorySettingsStore>();
        SecurityPlayerPrefs::SetStore(store.get());
        host = std::make_unique<GameHost>(7, *platform::ParseIsoUtc("2026-12-23T09:00:00Z"), screen);
        host->Start();
        host->StepSeconds(0.5);
    }
    bool Tap(const std::string& name) { return engine::Input::Tap(*host->root(), name); }

    // The layout after play (what `play` does, then a second of frames) on a game started on
    // `from` whose screen turns to `to` in the middle of it.
    std::string TurnedDuring(const ScreenInfo& from, const ScreenInfo& to, const std::function<void()>& play) {
        StartOn(from);
        play();
        host->SetScreen(to);
        host->StepSeconds(1);
        return Layout(*host->root());
    }
    // The same play on a game started on `to`.
    std::string StartedOn(const ScreenInfo& to, const std::function<void()>& play) {
        StartOn(to);
        play();
        host->StepSeconds(1);
        return Layout(*host->root());
    }

    std::unique_ptr<platform::MemorySettingsStore> store;
    std::unique_ptr<GameHost> host;
};

}  // namespace

TEST_F(ScreenChange, LaysTheGameOutAsAStartOnTheNewScreenWouldWithWhatIsInPlayKept) {
    struct Play {
        const char* what;
        std::function<void(ScreenChange&)> play;
    };
    const Play plays[] = {
        {"the bare machine", [](ScreenChange&) {}},
        {"a spin under way", [](ScreenChange& t) { ASSERT_TRUE(t.Tap("Spin Button")); t.host->StepSeconds(0.4); }},
        {"the pay table open", [](ScreenChange& t) { ASSERT_TRUE(t.Tap("Paytable Area")); t.host->StepSeconds(0.5); }},
        {"the settings open", [](ScreenChange& t) { ASSERT_TRUE(t.Tap("SettingButton")); t.host->StepSeconds(0.5); }},
        {"the free credits open", [](ScreenChange& t) { ASSERT_TRUE(t.Tap("FreeCredit Button")); t.host->StepSeconds(0.5); }},
        {"a store alert open",
         [](ScreenChange& t) { t.host->game().ShowAlert("STORE", "The store can't be opened on this device.", "OK"); }},
    };
    struct Turn { NamedScreen from, to; };
    const Turn turns[] = {
        {kPhonePortrait, kPhoneLandscape}, {kPhoneLandscape, kPhonePortrait}, {kIphonePortrait, kIphoneLandscape},
        {kIphoneLandscape, kIphonePortrait}, {kDesign, kSmallLandscape}, {kTablet, kDesktop},
        {kDesktop, kDesktopNarrow},
    };
    for (const Turn& turn : turns) {
        for (const Play& p : plays) {
            SCOPED_TRACE(std::string(turn.from.name) + " turned to " + turn.to.name + ", " + p.what);
            const std::string turned = TurnedDuring(turn.from.screen, turn.to.screen, [&] { p.play(*this); });
            const bool spinning = host->game().IsSpinning();
            const std::string started = StartedOn(turn.to.screen, [&] { p.play(*this); });
            EXPECT_EQ(spinning, host->game().IsSpinning());
            EXPECT_EQ(turned, started);
        }
    }
}

TEST_F(ScreenChange, ASpinTurnedMidwayLandsAndPaysAsOneLeftAlone) {
    StartOn(kPhoneLandscape.screen);
    ASSERT_TRUE(Tap("Spin Button"));
    host->StepSeconds(0.3);
    host->SetScreen(kPhonePortrait.screen);
    for (int i = 0; i < 60 * 30 && host->game().IsSpinning(); ++i) host->Step();
    const int64_t turnedCredit = host->game().machine().credit();
    const auto turnedStops = host->game().machine().reelIndex();
    EXPECT_FALSE(host->game().IsSpinning());
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(host->game().mainScreen()._reels[size_t(r)]->CentreIndex(), turnedStops[size_t(r)]) << r;

    StartOn(kPhoneLandscape.screen);
    ASSERT_TRUE(Tap("Spin Button"));
    for (int i = 0; i < 60 * 30 && host->game().IsSpinning(); ++i) host->Step();
    EXPECT_EQ(host->game().machine().credit(), turnedCredit);
    EXPECT_EQ(host->game().machine().reelIndex(), turnedStops);
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("PlayCount", 0), 1);
}

// The banner runs along the screen's bottom, BANNER_HEIGHT high: on every screen, each button
// of the machine lies wholly above it, so that a tap anywhere on a button presses it.
TEST_F(ScreenChange, NoButtonOfTheMachineLiesUnderTheBanner) {
    for (const NamedScreen& s : {kPhonePortrait, kPhoneLandscape, kIphonePortrait, kIphoneLandscape, kSmallLandscape,
                                 kDesign, kTablet, kDesktop, kDesktopNarrow}) {
        SCOPED_TRACE(s.name);
        StartOn(s.screen);
        const ScreenMetrics& m = host->game().metrics();
        const float bannerTop = -m.WIN_SIZE.y / 2 + m.BANNER_HEIGHT;
        for (const char* name : {"Spin Button", "Bet Button", "Payline Button", "Leaderboard Button", "FreeCredit Button"}) {
            auto* button = engine::Input::FindButton(*host->root(), name);
            ASSERT_NE(button, nullptr) << name;
            // The button's lowest point: down from its centre while the tap still reaches it.
            const Vec2 centre = button->WorldPosition();
            float bottom = centre.y;
            while (engine::Input::ButtonAt(*host->root(), {centre.x, bottom - 1}) == button) bottom -= 1;
            EXPECT_LT(bottom, centre.y - 20) << name << ": the hit test found no button there";
            EXPECT_GE(bottom, bannerTop) << name;
        }
        // And the board stays whole on the screen's safe area.
        auto* machine = host->root()->Find("Machine");
        const float top = machine->WorldPosition().y + ScreenMetrics::BOARD_TOP * machine->WorldScale().y;
        EXPECT_LE(top, m.SAFE_POSITION.y + m.SAFE_SIZE.y / 2 + 0.01f);
    }
}
