// The game with the desktop's local games profile drawing over it: signing in from the game's
// buttons reports what the store says the player earned before, so the profile's screens and
// the pay table agree.
#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>
#include <memory>

#include "ReadableText.h"
#include "SpinFixture.h"
#include "game/Utilities.h"
#include "game/services/GPGSIds.h"
#include "game/services/GamesCatalog.h"
#include "platform/games/LocalGamesProfile.h"

namespace {

class GamesProfilePlayTest : public SpinFixture {
protected:
    // Starts the game on a new profile nobody has signed in to: the silent sign-in finds no one.
    void Start(uint64_t seed, const std::function<void()>& prepare = nullptr) {
        host.reset();
        profile_ = std::make_unique<platform::LocalGamesProfile>(platform::GamesProfileFile::InMemory(nullptr),
                                                                 GameGamesCatalog(), "Ada");
        services.games = profile_.get();
        StartGame(seed, prepare);
        profile().Attach(host->serviceLayer(), host->metrics().WIN_SIZE, host->clock());
        host->Step();
    }
    platform::LocalGamesProfile& profile() { return *profile_; }
    bool TapAtPlace(const std::string& name) { return engine::Input::Tap(*host->root(), name); }
    // Signs in through the dialog a button asked for.
    void SignInThroughTheDialog() {
        host->Step();
        ASSERT_NE(Find("GamesSignIn"), nullptr);
        ASSERT_TRUE(TapAtPlace("GamesSignIn Button"));
        host->StepSeconds(0.1);
        ASSERT_TRUE(game->IsSignedIn());
    }

    std::unique_ptr<platform::LocalGamesProfile> profile_;
};

}  // namespace

TEST_F(GamesProfilePlayTest, ASpinLandsUnderTheSignInDialogAndReportsNothingUntilThePlayerSignsIn) {
    Start(FindSeed([](const Machine& g) { return g.win() > 0 && g.scatter() == 0; }));
    ASSERT_FALSE(game->IsSignedIn());  // the silent sign-in of a first start
    ASSERT_EQ(Find("GamesSignIn"), nullptr);

    ASSERT_TRUE(Tap("Spin Button"));
    ASSERT_TRUE(Tap("Leaderboard Button"));
    ASSERT_NE(Find("GamesSignIn"), nullptr);
    EXPECT_EQ(Text("GamesSignIn Player"), "Ada");
    // The dialog lies over the game: the service's layer is drawn above "CoverView".
    EXPECT_EQ(Find("GamesSignIn")->parent(), host->serviceLayer());

    ASSERT_TRUE(RunUntil([&] { return !game->IsSpinning(); }));
    EXPECT_GT(SecurityPlayerPrefs::GetLong("WinAll", 0), 0);
    EXPECT_FALSE(profile().file().BestScore(GPGSIds::leaderboard_total_winnings));  // signed out: nothing kept
    ASSERT_NE(Find("GamesSignIn"), nullptr);                                      // still asking

    ASSERT_TRUE(Tap("GamesSignIn Button"));
    host->Step();
    host->Step();
    EXPECT_EQ(Find("GamesSignIn"), nullptr);
    ASSERT_NE(Find("Leaderboard"), nullptr);
    // What was won while signed out, reported at the sign-in.
    EXPECT_EQ(Text("Leaderboard Score"), Utilities::GroupDigits(SecurityPlayerPrefs::GetLong("WinAll", 0)));
    EXPECT_TRUE(game->IsSignedIn());

    ASSERT_TRUE(Tap("GamesClose"));
    host->Step();
    EXPECT_EQ(Find("Leaderboard"), nullptr);
}

TEST_F(GamesProfilePlayTest, AWinningSpinOfASignedInPlayerShowsOnBothScreens) {
    Start(FindSeed([](const Machine& g) {
        return g.scatter() == 0 && std::count(g.winType().begin(), g.winType().end(), 8) > 0;
    }));
    game->OnAchievement();
    ASSERT_TRUE(Tap("GamesSignIn Button"));
    host->Step();
    ASSERT_NE(Find("Achievements"), nullptr);
    EXPECT_EQ(Text("Achievement 8 Date"), "LOCKED");
    ASSERT_TRUE(Tap("GamesClose"));

    ASSERT_TRUE(Tap("Spin Button"));
    ASSERT_TRUE(RunUntil([&] { return !game->IsSpinning(); }));
    host->Step();
    game->OnAchievement();
    EXPECT_EQ(Text("Achievement 8 Date"), "2026-12-23");
    ASSERT_TRUE(Tap("GamesClose"));
    host->Step();
    ASSERT_TRUE(Tap("Leaderboard Button"));
    EXPECT_EQ(Text("Leaderboard Score"), Utilities::GroupDigits(SecurityPlayerPrefs::GetLong("WinAll", 0)));
}

TEST_F(GamesProfilePlayTest, TheLeaderboardAfterTheFirstSignInShowsTheStoredTotal) {
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::string shown;
    };
    const Case cases[] = {
        {"a total of the 64-bit form", [] { SecurityPlayerPrefs::SetLong("WinAll", 48250); }, "48,250"},
        {"a total beyond 32 bits", [] { SecurityPlayerPrefs::SetLong("WinAll", 5000000000); }, "5,000,000,000"},
        {"an older store's 32-bit form", [] { SecurityPlayerPrefs::SetInt("WinAll", 7310); }, "7,310"},
        {"nothing won yet", nullptr, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store.DeleteAll();
        Start(1, c.prepare);
        ASSERT_TRUE(TapAtPlace("Leaderboard Button"));
        SignInThroughTheDialog();
        ASSERT_NE(Find("Leaderboard"), nullptr);
        EXPECT_EQ(Text("Leaderboard Score"), c.shown);
    }
}

TEST_F(GamesProfilePlayTest, AWinOfASignedOutPlayerShowsOnTheAchievementsScreenAsOnThePayTable) {
    const uint64_t seed = FindSeed([](const Machine& g) {
        if (g.scatter() > 0) return false;
        for (int type : g.winType())
            if (type >= 1 && type <= 9) return true;
        return false;
    });
    Start(seed);
    ASSERT_TRUE(TapAtPlace("Spin Button"));
    ASSERT_TRUE(RunUntil([&] { return !game->IsSpinning(); }));
    const int won = SecurityPlayerPrefs::GetInt("WonTypes", 0);
    const size_t count = std::bitset<10>(unsigned(won) & 0x3fe).count();
    ASSERT_GT(count, 0u);

    ASSERT_TRUE(TapAtPlace("Paytable Area"));
    EXPECT_EQ(Text("Achievements Won"), std::to_string(count) + " OF 9");
    ASSERT_TRUE(TapAtPlace("Paytable Close"));
    host->Step();

    ASSERT_TRUE(TapAtPlace("SettingButton"));
    ASSERT_TRUE(TapAtPlace("AchievementButton"));
    SignInThroughTheDialog();
    ASSERT_NE(Find("Achievements"), nullptr);
    EXPECT_EQ(Text("Header Kicker"), std::to_string(count) + " OF 9 UNLOCKED");
    for (int type = 1; type <= 9; ++type) {
        SCOPED_TRACE(type);
        const bool unlocked = (won >> type) & 1;
        EXPECT_EQ(Text("Achievement " + std::to_string(type) + " Date") != "LOCKED", unlocked);
    }
}

// The profile's screens read at 12 CSS pixels or more on a phone 360 CSS pixels wide, as the
// game's own do: the sign-in dialog, the leaderboard and the achievements.
TEST_F(GamesProfilePlayTest, ItsScreensReadAtTwelveCssPixelsOnA360PixelPhone) {
    constexpr float kPixelRatio = 3;
    screen = ScreenInfo{1080, 2400, 0, 0, 1080, 2400, 160 * kPixelRatio};
    Start(1);
    const float unitsPerCssPixel = game->metrics().unitsPerPixel * kPixelRatio;
    ASSERT_TRUE(TapAtPlace("Leaderboard Button"));
    host->Step();
    ASSERT_NE(Find("GamesSignIn"), nullptr);
    {
        SCOPED_TRACE("sign-in dialog");
        testsupport::ExpectTextsAtLeast(*host->serviceLayer(), 12, unitsPerCssPixel, kPixelRatio);
    }
    SignInThroughTheDialog();
    ASSERT_NE(Find("Leaderboard"), nullptr);
    {
        SCOPED_TRACE("leaderboard");
        testsupport::ExpectTextsAtLeast(*host->serviceLayer(), 12, unitsPerCssPixel, kPixelRatio);
    }
    ASSERT_TRUE(TapAtPlace("GamesClose"));
    host->Step();
    ASSERT_TRUE(TapAtPlace("SettingButton"));
    ASSERT_TRUE(TapAtPlace("AchievementButton"));
    host->Step();
    ASSERT_NE(Find("Achievements"), nullptr);
    SCOPED_TRACE("achievements");
    testsupport::ExpectTextsAtLeast(*host->serviceLayer(), 12, unitsPerCssPixel, kPixelRatio);
}

// A phone turned while a profile screen is open: the screen's shade covers the turned screen,
// so that a tap beside the panel reaches nothing of the game under it.
TEST_F(GamesProfilePlayTest, AnOpenScreenCoversTheTurnedScreen) {
    screen = ScreenInfo{1080, 2400, 0, 0, 1080, 2400, 420};
    Start(1);
    ASSERT_TRUE(TapAtPlace("Leaderboard Button"));
    host->Step();
    auto* dialog = Find("GamesSignIn");
    ASSERT_NE(dialog, nullptr);
    const ScreenInfo turned{2400, 1080, 0, 0, 2400, 1080, 420};
    host->SetScreen(turned);
    profile().Attach(host->serviceLayer(), host->metrics().WIN_SIZE, host->clock());  // as the session does
    host->Step();
    const engine::Vec2 win = host->metrics().WIN_SIZE;
    for (const engine::Vec2 beside : {engine::Vec2{win.x / 2 - 20, 0}, engine::Vec2{-win.x / 2 + 20, -win.y / 2 + 20}})
        EXPECT_EQ(engine::Input::HitTest(*host->root(), beside), dialog) << beside.x << "," << beside.y;
}
