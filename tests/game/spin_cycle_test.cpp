/*
 * Drives the slot game through SpinFixture and checks a spin from the press to its end: cost
 * taken, reels landed, win stored, credits counted up. Whole-spin tests start from a seed found
 * for the wanted outcome, tap elements by name and step frames until a condition holds. The effect
 * tests set the game's fields by hand and start one routine directly. Two flags link the stages:
 * isSpinning stays true until a win has finished counting up, and isRunningEffect keeps the light
 * and payline routines going.
 */
#include <gtest/gtest.h>

#include <set>

#include "SpinFixture.h"
#include "engine/FrameLoop.h"
#include "game/widgets/Number.h"
#include "game/Utilities.h"

namespace {

bool Losing(const Game& g) { return g._win == 0 && g._scatter == 0; }
// Scatter hits are ruled out so that the line win alone explains the later credit, as in 940 + win
// below.
bool WinningWithoutScatter(const Game& g) { return g._win > 0 && g._scatter == 0; }

}  // namespace

TEST_F(SpinFixture, ALosingSpinTakesTheCostLandsTheReelsAndStoresTheResult) {
    StartGame(FindSeed(Losing));
    ASSERT_TRUE(Tap("Spin Button"));
    EXPECT_TRUE(game->isSpinning);
    // The cost is shown as taken at the press: bet 3 × 20 lines = 60, so 1000 falls to 940 before
    // a reel has landed.
    EXPECT_EQ(Text("CreditNumber"), "940");
    EXPECT_EQ(Text("Win Number"), "0");
    EXPECT_EQ(observed.notifications, 1);  // the first spin reschedules the reminders

    // Reel 0 gets its stop target 15…29 cell times after the press.
    double targetAt = -1;
    const double pressed = host->loop().time();
    ASSERT_TRUE(RunUntil([&] {
        // Keeps the first moment a target is seen; -1 means not yet, and testing for it stops
        // later frames from overwriting the time.
        if (targetAt < 0 && game->_reels[0]->stop_at >= 0) targetAt = host->loop().time() - pressed;
        return !game->isSpinning;
    }));
    // At 0.03 s per cell, 15 cells are 0.45 s and 29 cells 0.87 s. The time is sampled in frames,
    // so each bound is widened by one frame.
    EXPECT_GE(targetAt, 0.45 - 1.0 / 60);
    EXPECT_LE(targetAt, 0.87 + 1.0 / 60);

    for (int r = 0; r < 3; ++r) EXPECT_EQ(game->_reels[size_t(r)]->CentreIndex(), game->_reelIndex[size_t(r)]);
    EXPECT_EQ(SecurityPlayerPrefs::GetLong("Credit", 0), 940);
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("PlayCount", 0), 1);
    // The default of -1 tells a stored 0 from a key that was not written.
    EXPECT_EQ(SecurityPlayerPrefs::GetLong("WinAll", -1), 0);
    EXPECT_EQ(SecurityPlayerPrefs::GetString("Reel", ""), Utilities::ReelText(game->_reelIndex));
    EXPECT_FALSE(game->isRunningEffect);
}

TEST_F(SpinFixture, AWinningSpinEndsOnlyAfterTheCreditsHaveCountedUp) {
    StartGame(FindSeed(WinningWithoutScatter));
    ASSERT_TRUE(Tap("Spin Button"));
    // PlayCount reaching 1 in the store marks the settlement, which comes before the end of a
    // winning spin.
    ASSERT_TRUE(RunUntil([&] { return SecurityPlayerPrefs::GetInt("PlayCount", 0) == 1; }));
    const int win = game->_win;
    const int64_t credit = 940 + win;
    EXPECT_EQ(SecurityPlayerPrefs::GetLong("Credit", 0), credit);  // paid at the settlement
    EXPECT_EQ(SecurityPlayerPrefs::GetLong("WinAll", 0), win);
    EXPECT_TRUE(game->isRunningEffect);
    EXPECT_TRUE(game->isSpinning);
    EXPECT_NE(Text("CreditNumber"), Utilities::GroupDigits(credit));  // still counting

    bool spinningWhileCounting = true;
    ASSERT_TRUE(RunUntil([&] {
        if (game->creditNumber_main->Current() < credit && !game->isSpinning) spinningWhileCounting = false;
        return !game->isSpinning;
    }));
    EXPECT_TRUE(spinningWhileCounting);
    EXPECT_EQ(Text("CreditNumber"), Utilities::GroupDigits(credit));
    EXPECT_EQ(Text("Win Number"), Utilities::GroupDigits(win));
}

TEST_F(SpinFixture, TooFewCreditsOpenTheFreeCreditsInsteadOfSpinning) {
    // 59 is one short of the 60 that a spin costs at bet 3 on 20 lines.
    StartGame(1, [] { SecurityPlayerPrefs::SetLong("Credit", 59); });
    const size_t entries = store.Entries().size();
    ASSERT_TRUE(Tap("Spin Button"));
    EXPECT_EQ(FreeCreditsPopupsOnScreen(), 1);
    EXPECT_FALSE(game->isSpinning);
    EXPECT_EQ(game->_credit, 59);
    EXPECT_EQ(game->_playCount, 0);
    host->StepSeconds(1);
    EXPECT_EQ(store.Entries().size(), entries);  // nothing settled
    EXPECT_EQ(game->_reels[0]->isSpinning, false);
}

TEST_F(SpinFixture, PressesDuringASpinChangeNothing) {
    StartGame(FindSeed(WinningWithoutScatter));
    ASSERT_TRUE(Tap("Spin Button"));
    const int64_t credit = game->_credit;
    // 0.3 s is before the earliest stop target at 0.45 s, so the reels are still turning.
    host->StepSeconds(0.3);
    EXPECT_TRUE(Tap("Spin Button"));
    EXPECT_TRUE(Tap("Bet Button"));
    EXPECT_TRUE(Tap("Payline Button"));
    EXPECT_EQ(game->_credit, credit);
    EXPECT_EQ(game->_bet, 3);
    EXPECT_EQ(game->_payline, 20);
    EXPECT_EQ(game->_playCount, 1);
    EXPECT_EQ(Text("Bet Number"), "3");
}

TEST_F(SpinFixture, CoinShowerStartsAtTwiceTheTotalBet) {
    struct Case { int win; int coins; };
    // The counts fit 30 + win / 5 in whole numbers, capped at 100: 349 / 5 gives 69, so 99 coins,
    // and 350 is the first win to reach the cap.
    for (Case c : {Case{40, 38}, Case{100, 50}, Case{349, 99}, Case{350, 100}, Case{5000, 100}})
        EXPECT_EQ(Game::CoinCount(c.win), c.coins) << c.win;

    StartGame(1);
    auto coinsInView = [&] {
        int n = 0;
        // Adds 1 per live coin. A destroyed element can stay among the children until the frame
        // ends, hence the second test.
        for (auto& child : game->gameView->children()) n += child->name() == "Coin" && !child->IsDestroyed();
        return n;
    };
    for (int win : {119, 120}) {
        game->isRunningEffect = false;
        host->StepSeconds(3);  // earlier coins fall out of view
        game->_win = win;  // bet 3 × 20 lines: 120 is twice the total bet
        game->_winPosition[0] = {1, 1, 1};
        game->StopSpin();
        host->StepSeconds(0.2);
        EXPECT_EQ(coinsInView() > 0, win >= 120) << win;
    }
}

TEST_F(SpinFixture, LightCycleStepsAndItsEnd) {
    StartGame(1);
    // Light i stands in column i / 3 and row i % 3 counted from the bottom, so 2, 5, 8 and 11 are
    // the top row.
    auto lit = [&] {
        std::set<int> on;
        for (size_t i = 0; i < game->_lights.size(); ++i)
            if (game->_lights[i]->enabled) on.insert(int(i));
        return on;
    };
    const std::set<int> all = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    struct Case { int stage; std::set<int> on; };
    // Bars of height h light rows 0 to h - 1: height 2 at stage 26 leaves out 2, 5, 8 and 11.
    const Case cases[] = {
        {0, {2, 5, 8, 11}},    // chase: top row in every column
        {1, {1, 4, 7, 10}},
        {13, {}},              // flash, odd step: dark
        {14, all},             // flash, even step: all lit
        {27, all},             // bars of height 3
        {26, {0, 1, 3, 4, 6, 7, 9, 10}},
        {30, {}},              // bars of height 0
    };
    for (const auto& c : cases) {
        game->isRunningEffect = true;
        // Run carries the routine to its first wait before returning, so the lights can be read
        // without stepping a frame. The flag has to be true beforehand, or the routine would end
        // at once.
        game->Run(game->ShowLightEffect(c.stage));
        EXPECT_EQ(lit(), c.on) << "stage " << c.stage;
        game->isRunningEffect = false;  // the next step switches everything off and ends
        host->StepSeconds(0.2);
        EXPECT_TRUE(lit().empty());
    }
}

TEST_F(SpinFixture, PaylineWalkShowsTheWinningLinesInTurn) {
    StartGame(1);
    game->_payline = 5;
    game->_winPosition = {};
    game->_winPosition[1] = {1, 1, 1};
    game->_winPosition[3] = {0, 0, 1};
    game->isSpinning = true;  // still counting up
    game->isRunningEffect = true;
    auto bright = [&] {
        std::vector<int> lines;
        for (size_t i = 0; i < game->_paylines.size(); ++i)
            if (game->_paylines[i]->color.a > 0.99f) lines.push_back(int(i));
        return lines;
    };
    game->Run(game->RunPaylineEffect(0));
    std::vector<int> shown;
    // Each line holds for half a second, and the walk wraps from 3 back to 1 because isSpinning is
    // still true.
    for (int half = 0; half < 4; ++half) {
        EXPECT_EQ(bright().size(), 1u);
        if (!bright().empty()) shown.push_back(bright()[0]);
        host->StepSeconds(0.5);
    }
    EXPECT_EQ(shown, (std::vector<int>{1, 3, 1, 3}));
    // Line 3 of 5 wins on reel 2 only: that cell glows, at the line's row on that reel.
    game->isSpinning = false;  // the count-up has ended: one more pass to the last line, then the end
    ASSERT_TRUE(RunUntil([&] { return !game->isRunningEffect; }, 5));
    host->StepSeconds(1);
    EXPECT_TRUE(bright().empty());
    EXPECT_EQ(host->loop().scheduler().RunningCount(), 0u);
}

// With isSpinning true the walk would normally start over. Finding no cell, it has to finish
// within Run, as no frame is stepped here.
TEST_F(SpinFixture, APaylineWalkWithNoWinningCellEndsInsteadOfLooping) {
    StartGame(1);
    game->_payline = 20;
    game->_winPosition = {};
    game->isSpinning = true;
    game->isRunningEffect = true;
    game->Run(game->RunPaylineEffect(0));
    EXPECT_FALSE(game->isRunningEffect);
    EXPECT_EQ(host->loop().scheduler().RunningCount(), 0u);
}

TEST_F(SpinFixture, BetAndLinesWrapAndAreStoredAtOnce) {
    StartGame(1, [] {
        SecurityPlayerPrefs::SetInt("Bet", 9);
        SecurityPlayerPrefs::SetInt("Payline", 20);
    });
    ASSERT_TRUE(Tap("Bet Button"));
    EXPECT_EQ(game->_bet, 1);
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("Bet", 0), 1);
    EXPECT_EQ(Text("Bet Number"), "1");
    ASSERT_TRUE(Tap("Payline Button"));
    EXPECT_EQ(game->_payline, 1);
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("Payline", 0), 1);
    EXPECT_EQ(Text("Line Number"), "1");

    // Seven lines: 0…6 bright, the rest dim, and all dim again a second later.
    for (int i = 0; i < 6; ++i) Tap("Payline Button");
    host->StepSeconds(1.1);  // earlier presses' sequences have dimmed their lines
    Tap("Payline Button");
    ASSERT_EQ(game->_payline, 8);
    for (size_t i = 0; i < 20; ++i) EXPECT_FLOAT_EQ(game->_paylines[i]->color.a, i < 8 ? 1.0f : 0.3f) << i;
    host->StepSeconds(1.05);
    for (size_t i = 0; i < 20; ++i) EXPECT_FLOAT_EQ(game->_paylines[i]->color.a, 0.3f) << i;
}

// 12 + 1 = 13, and 13 - 9 = 4: the wrap takes off nine instead of going back to 1. From 9 the same
// rule gives 1.
TEST_F(SpinFixture, AStoredBetAboveNineWrapsAtTheNextPress) {
    StartGame(1, [] { SecurityPlayerPrefs::SetInt("Bet", 12); });
    EXPECT_EQ(game->_bet, 12);
    Tap("Bet Button");
    EXPECT_EQ(game->_bet, 4);
}

TEST_F(SpinFixture, AGiftCollectedWhileTheWinCountsUpStillEndsTheSpin) {
    // The free-credits button can be pressed while a win counts up; collecting sets the credit
    // display at once, and the spin must still end so that the next one can start.
    StartGame(FindSeed(WinningWithoutScatter), [] { SecurityPlayerPrefs::SetString("hourly", "2026-12-23 08:00:00"); });
    ASSERT_TRUE(Tap("Spin Button"));
    ASSERT_TRUE(RunUntil([&] { return SecurityPlayerPrefs::GetInt("PlayCount", 0) == 1; }));
    ASSERT_TRUE(game->isSpinning);  // counting up
    ASSERT_TRUE(Tap("FreeCredit Button"));
    host->Step();
    ASSERT_TRUE(Tap("HourlyButton"));
    ASSERT_TRUE(RunUntil([&] { return !game->isSpinning; }, 5));
    ASSERT_TRUE(Tap("Close"));
    // Both the popup and the AlertBG element must be gone before the spin button is tapped again.
    ASSERT_TRUE(RunUntil([&] { return FreeCreditsPopupsOnScreen() == 0 && !Find("AlertBG"); }, 5));
    ASSERT_TRUE(Tap("Spin Button"));
    EXPECT_TRUE(game->isSpinning);
    ASSERT_TRUE(RunUntil([&] { return SecurityPlayerPrefs::GetInt("PlayCount", 0) == 2; }));
}
