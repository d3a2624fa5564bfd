// The game with the desktop's local games profile drawing over it.
#include <gtest/gtest.h>

#include <algorithm>

#include "SpinFixture.h"
#include "game/Utilities.h"
#include "game/services/GPGSIds.h"
#include "game/services/GamesCatalog.h"
#include "platform/games/LocalGamesProfile.h"

namespace {

// Puts the local profile in the place of the recording fakes, so sign-in, scores and achievements
// are checked through what its screens show.
class GamesProfilePlayTest : public SpinFixture {
protected:
    // The game takes its services when it starts, so the profile has to be set before StartGame.
    GamesProfilePlayTest() { services.games = &profile; }
    void Start(uint64_t seed) {
        StartGame(seed);
        // The layer, the size and the clock belong to the host, so the profile can be attached
        // only once the game has started.
        profile.Attach(host->serviceLayer(), host->metrics().WIN_SIZE, host->clock());
        host->Step();
    }

    platform::LocalGamesProfile profile{platform::GamesProfileFile::InMemory(nullptr), GameGamesCatalog(), "Ada"};
};

}  // namespace

TEST_F(GamesProfilePlayTest, ASpinLandsUnderTheSignInDialogAndReportsNothingUntilThePlayerSignsIn) {
    // The seed gives a first spin that wins without a scatter, so there is a total that could have
    // been reported.
    Start(FindSeed([](const Game& g) { return g._win > 0 && g._scatter == 0; }));
    ASSERT_FALSE(game->IsSignedIn());  // the silent sign-in of a first start
    ASSERT_EQ(Find("GamesSignIn"), nullptr);

    ASSERT_TRUE(Tap("Spin Button"));
    ASSERT_TRUE(Tap("Leaderboard Button"));
    ASSERT_NE(Find("GamesSignIn"), nullptr);
    EXPECT_EQ(Text("GamesSignIn Player"), "Ada");
    // The dialog lies over the game: the service's layer is drawn above "CoverView".
    EXPECT_EQ(Find("GamesSignIn")->parent(), host->serviceLayer());

    ASSERT_TRUE(RunUntil([&] { return !game->isSpinning; }));
    // The win is in the game's own total even though the profile is told nothing.
    EXPECT_GT(SecurityPlayerPrefs::GetLong("WinAll", 0), 0);
    EXPECT_FALSE(profile.file().BestScore(GPGSIds::leaderboard_total_winnings));  // signed out: nothing kept
    ASSERT_NE(Find("GamesSignIn"), nullptr);                                      // still asking

    ASSERT_TRUE(Tap("GamesSignIn Button"));
    host->Step();
    host->Step();
    EXPECT_EQ(Find("GamesSignIn"), nullptr);
    ASSERT_NE(Find("Leaderboard"), nullptr);
    // Signing in does not send the earlier win after the fact: the board is empty although WinAll
    // is above zero.
    EXPECT_EQ(Text("Leaderboard Score"), "No score yet");
    EXPECT_TRUE(game->IsSignedIn());

    ASSERT_TRUE(Tap("GamesClose"));
    host->Step();
    EXPECT_EQ(Find("Leaderboard"), nullptr);
}

TEST_F(GamesProfilePlayTest, AWinningSpinOfASignedInPlayerShowsOnBothScreens) {
    Start(FindSeed([](const Game& g) {
        // At least one line has win type 8, the single bar, which is the eighth achievement on the
        // screen.
        return g._scatter == 0 && std::count(g._winType.begin(), g._winType.end(), 8) > 0;
    }));
    game->OnAchievement();
    // The sign-in has to come before the spin, since wins of a signed-out player are not reported.
    ASSERT_TRUE(Tap("GamesSignIn Button"));
    host->Step();
    ASSERT_NE(Find("Achievements"), nullptr);
    EXPECT_EQ(Text("Achievement 8 Date"), "LOCKED");
    ASSERT_TRUE(Tap("GamesClose"));

    ASSERT_TRUE(Tap("Spin Button"));
    ASSERT_TRUE(RunUntil([&] { return !game->isSpinning; }));
    host->Step();
    game->OnAchievement();
    // The date takes the place of LOCKED as soon as the spin has been settled.
    EXPECT_EQ(Text("Achievement 8 Date"), "2026-12-23");
    ASSERT_TRUE(Tap("GamesClose"));
    host->Step();
    ASSERT_TRUE(Tap("Leaderboard Button"));
    // The board shows the running total with its digits grouped, not the win of the last spin.
    EXPECT_EQ(Text("Leaderboard Score"), Utilities::GroupDigits(SecurityPlayerPrefs::GetLong("WinAll", 0)));
}
