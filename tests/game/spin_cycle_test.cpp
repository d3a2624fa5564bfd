#include <gtest/gtest.h>

#include <set>

#include "SpinFixture.h"
#include "engine/FrameLoop.h"
#include "game/widgets/Number.h"
#include "game/Utilities.h"

namespace {

bool Losing(const Machine& g) { return g.win() == 0 && g.scatter() == 0; }
bool WinningWithoutScatter(const Machine& g) { return g.win() > 0 && g.scatter() == 0; }

// The first stops that win exactly `win` at the machine's bet and lines, without scatters.
Machine::Stops StopsWinning(Machine m, int win) {
    for (int triple = 0; triple < Machine::STOP_TRIPLES; ++triple) {
        const int n = Machine::REEL_LENGTH;
        m.SetReelIndex({triple / (n * n), triple / n % n, triple % n});
        m.EvaluateOutcome();
        if (m.win() == win && m.scatter() == 0) return m.reelIndex();
    }
    ADD_FAILURE() << "no stops win " << win;
    return {};
}

}  // namespace

TEST_F(SpinFixture, ALosingSpinTakesTheCostLandsTheReelsAndStoresTheResult) {
    StartGame(FindSeed(Losing));
    ASSERT_TRUE(Tap("Spin Button"));
    EXPECT_TRUE(game->IsSpinning());
    EXPECT_EQ(Text("CreditNumber"), "940");
    EXPECT_EQ(Text("Win Number"), "0");
    EXPECT_EQ(observed.notifications, 1);  // the first spin reschedules the reminders

    // Reel 0 gets its stop target 15…29 cell times after the press.
    double targetAt = -1;
    const double pressed = host->loop().time();
    ASSERT_TRUE(RunUntil([&] {
        if (targetAt < 0 && game->mainScreen()._reels[0]->stop_at >= 0) targetAt = host->loop().time() - pressed;
        return !game->IsSpinning();
    }));
    EXPECT_GE(targetAt, 0.45 - 1.0 / 60);
    EXPECT_LE(targetAt, 0.87 + 1.0 / 60);

    for (int r = 0; r < 3; ++r) EXPECT_EQ(game->mainScreen()._reels[size_t(r)]->CentreIndex(), game->machine().reelIndex()[size_t(r)]);
    EXPECT_EQ(SecurityPlayerPrefs::GetLong("Credit", 0), 940);
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("PlayCount", 0), 1);
    EXPECT_EQ(SecurityPlayerPrefs::GetLong("WinAll", -1), 0);
    EXPECT_EQ(SecurityPlayerPrefs::GetString("Reel", ""), Utilities::ReelStopsText(game->machine().reelIndex()));
    EXPECT_FALSE(game->IsRunningEffect());
}

TEST_F(SpinFixture, AWinningSpinEndsOnlyAfterTheCreditsHaveCountedUp) {
    StartGame(FindSeed(WinningWithoutScatter));
    ASSERT_TRUE(Tap("Spin Button"));
    ASSERT_TRUE(RunUntil([&] { return SecurityPlayerPrefs::GetInt("PlayCount", 0) == 1; }));
    const int win = game->machine().win();
    const int64_t credit = 940 + win;
    EXPECT_EQ(SecurityPlayerPrefs::GetLong("Credit", 0), credit);  // paid at the settlement
    EXPECT_EQ(SecurityPlayerPrefs::GetLong("WinAll", 0), win);
    EXPECT_TRUE(game->IsRunningEffect());
    EXPECT_TRUE(game->IsSpinning());
    EXPECT_NE(Text("CreditNumber"), Utilities::GroupDigits(credit));  // still counting

    bool spinningWhileCounting = true;
    ASSERT_TRUE(RunUntil([&] {
        if (game->mainScreen().creditNumber_main->Current() < credit && !game->IsSpinning()) spinningWhileCounting = false;
        return !game->IsSpinning();
    }));
    EXPECT_TRUE(spinningWhileCounting);
    EXPECT_EQ(Text("CreditNumber"), Utilities::GroupDigits(credit));
    EXPECT_EQ(Text("Win Number"), Utilities::GroupDigits(win));
}

// The wait after a win is the credits counting up, on game time: a device drawing 10 frames a
// second frees SPIN when one drawing 60 does (the issue was 25 s against 2 s for a big win).
TEST_F(SpinFixture, TheWaitAfterAWinIsTheSameAtTenFramesASecondAsAtSixty) {
    const uint64_t seed = FindSeed([](const Machine& m) { return m.win() >= 300 && m.scatter() == 0; });
    auto waitAfterWin = [&](double framesPerSecond) {
        host.reset();
        store.DeleteAll();  // each rate starts the same new game
        StartGame(seed);
        EXPECT_TRUE(Tap("Spin Button"));
        for (int i = 0; i < 6000 && SecurityPlayerPrefs::GetInt("PlayCount", 0) == 0; ++i) host->Step(1.0 / framesPerSecond);
        double waited = 0;
        for (int i = 0; i < 60000 && game->IsSpinning(); ++i) {
            host->Step(1.0 / framesPerSecond);
            waited += 1.0 / framesPerSecond;
        }
        EXPECT_FALSE(game->IsSpinning()) << framesPerSecond << " frames a second";
        EXPECT_EQ(Text("CreditNumber"), Utilities::GroupDigits(940 + game->machine().win()));
        return waited;
    };
    const double at60 = waitAfterWin(60);
    EXPECT_GT(at60, 1.0);  // a win this size counts for a while
    const double at10 = waitAfterWin(10);
    EXPECT_NEAR(at10, at60, 0.1 * at60);
}

TEST_F(SpinFixture, TooFewCreditsOpenTheFreeCreditsInsteadOfSpinning) {
    StartGame(1, [] { SecurityPlayerPrefs::SetLong("Credit", 59); });
    const size_t entries = store.Entries().size();
    ASSERT_TRUE(Tap("Spin Button"));
    EXPECT_EQ(FreeCreditsPopupsOnScreen(), 1);
    EXPECT_FALSE(game->IsSpinning());
    EXPECT_EQ(game->machine().credit(), 59);
    EXPECT_EQ(game->machine().playCount(), 0);
    host->StepSeconds(1);
    EXPECT_EQ(store.Entries().size(), entries);  // nothing settled
    EXPECT_EQ(game->mainScreen()._reels[0]->isSpinning, false);
}

TEST_F(SpinFixture, PressesDuringASpinChangeNothing) {
    StartGame(FindSeed(WinningWithoutScatter));
    ASSERT_TRUE(Tap("Spin Button"));
    const int64_t credit = game->machine().credit();
    host->StepSeconds(0.3);
    EXPECT_TRUE(Tap("Spin Button"));
    EXPECT_TRUE(Tap("Bet Button"));
    EXPECT_TRUE(Tap("Payline Button"));
    EXPECT_EQ(game->machine().credit(), credit);
    EXPECT_EQ(game->machine().bet(), 3);
    EXPECT_EQ(game->machine().linesPlayed(), 20);
    EXPECT_EQ(game->machine().playCount(), 1);
    EXPECT_EQ(Text("Bet Number"), "3");
}

TEST_F(SpinFixture, CoinShowerStartsAtTwiceTheTotalBet) {
    struct Case { int win; int coins; };
    for (Case c : {Case{40, 38}, Case{100, 50}, Case{349, 99}, Case{350, 100}, Case{5000, 100}})
        EXPECT_EQ(Game::CoinCount(c.win), c.coins) << c.win;

    StartGame(1);
    auto coinsInView = [&] {
        int n = 0;
        for (auto& child : game->views().gameView->children()) n += child->name() == "Coin" && !child->IsDestroyed();
        return n;
    };
    // Bet 1 × 20 lines: 40 is twice the total bet.
    Machine& machine = game->machine();
    machine.SetBet(1);
    machine.SetLinesPlayed(20);
    for (int win : {39, 40}) {
        game->SetRunningEffect(false);
        host->StepSeconds(3);  // earlier coins fall out of view
        machine.SetReelIndex(StopsWinning(machine, win));
        machine.EvaluateOutcome();
        ASSERT_EQ(machine.win(), win);
        game->StopSpin();
        host->StepSeconds(0.2);
        EXPECT_EQ(coinsInView() > 0, win >= 40) << win;
    }
}

TEST_F(SpinFixture, LightCycleStepsAndItsEnd) {
    StartGame(1);
    auto lit = [&] {
        std::set<int> on;
        for (size_t i = 0; i < game->mainScreen()._lights.size(); ++i)
            if (game->mainScreen()._lights[i]->enabled) on.insert(int(i));
        return on;
    };
    const std::set<int> all = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    struct Case { int stage; std::set<int> on; };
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
        game->SetRunningEffect(true);
        game->Run(game->ShowLightEffect(c.stage));
        EXPECT_EQ(lit(), c.on) << "stage " << c.stage;
        game->SetRunningEffect(false);  // the next step switches everything off and ends
        host->StepSeconds(0.2);
        EXPECT_TRUE(lit().empty());
    }
}

TEST_F(SpinFixture, PaylineWalkShowsTheWinningLinesInTurn) {
    StartGame(1);
    // Of 5 lines, line 2 (the upper row) shows triple bars and line 4 (upper, centre, lower)
    // any bars; the other three show nothing that pays.
    Machine& machine = game->machine();
    machine.SetLinesPlayed(5);
    machine.SetReelItems({{{0, 0, Machine::TRIPLE_BAR},
                           {0, Machine::DOUBLE_BAR, Machine::TRIPLE_BAR},
                           {Machine::SINGLE_BAR, 0, Machine::TRIPLE_BAR}}});
    machine.GetWin();
    ASSERT_EQ(machine.winType()[1], 6);
    ASSERT_EQ(machine.winType()[3], 10);
    ASSERT_EQ(machine.win(), machine.winPayline()[1] + machine.winPayline()[3]);
    game->SetSpinning(true);  // still counting up
    game->SetRunningEffect(true);
    auto bright = [&] {
        std::vector<int> lines;
        for (size_t i = 0; i < game->mainScreen()._paylines.size(); ++i)
            if (game->mainScreen()._paylines[i]->color.a > 0.99f) lines.push_back(int(i));
        return lines;
    };
    game->Run(game->RunPaylineEffect(0));
    std::vector<int> shown;
    for (int half = 0; half < 4; ++half) {
        EXPECT_EQ(bright().size(), 1u);
        if (!bright().empty()) shown.push_back(bright()[0]);
        host->StepSeconds(0.5);
    }
    EXPECT_EQ(shown, (std::vector<int>{1, 3, 1, 3}));
    game->SetSpinning(false);  // the count-up has ended: one more pass to the last line, then the end
    ASSERT_TRUE(RunUntil([&] { return !game->IsRunningEffect(); }, 5));
    host->StepSeconds(1);
    EXPECT_TRUE(bright().empty());
    EXPECT_EQ(host->loop().scheduler().RunningCount(), 0u);
}

TEST_F(SpinFixture, APaylineWalkWithNoWinningCellEndsInsteadOfLooping) {
    StartGame(1);
    game->machine().SetLinesPlayed(20);
    game->machine().SetReelItems({});  // blanks everywhere: no line has a winning cell
    game->machine().GetWin();
    game->SetSpinning(true);
    game->SetRunningEffect(true);
    game->Run(game->RunPaylineEffect(0));
    EXPECT_FALSE(game->IsRunningEffect());
    EXPECT_EQ(host->loop().scheduler().RunningCount(), 0u);
}

TEST_F(SpinFixture, BetAndLinesWrapAndAreStoredAtOnce) {
    StartGame(1, [] {
        SecurityPlayerPrefs::SetInt("Bet", 9);
        SecurityPlayerPrefs::SetInt("Payline", 20);
    });
    ASSERT_TRUE(Tap("Bet Button"));
    EXPECT_EQ(game->machine().bet(), 1);
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("Bet", 0), 1);
    EXPECT_EQ(Text("Bet Number"), "1");
    ASSERT_TRUE(Tap("Payline Button"));
    EXPECT_EQ(game->machine().linesPlayed(), 1);
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("Payline", 0), 1);
    EXPECT_EQ(Text("Line Number"), "1");

    // Seven lines: 0…6 bright, the rest dim, and all dim again a second later.
    for (int i = 0; i < 6; ++i) Tap("Payline Button");
    host->StepSeconds(1.1);  // earlier presses' sequences have dimmed their lines
    Tap("Payline Button");
    ASSERT_EQ(game->machine().linesPlayed(), 8);
    for (size_t i = 0; i < 20; ++i) EXPECT_FLOAT_EQ(game->mainScreen()._paylines[i]->color.a, i < 8 ? 1.0f : 0.3f) << i;
    host->StepSeconds(1.05);
    for (size_t i = 0; i < 20; ++i) EXPECT_FLOAT_EQ(game->mainScreen()._paylines[i]->color.a, 0.3f) << i;
}

TEST_F(SpinFixture, AStoredBetAboveNineWrapsAtTheNextPress) {
    StartGame(1, [] { SecurityPlayerPrefs::SetInt("Bet", 12); });
    EXPECT_EQ(game->machine().bet(), 12);
    Tap("Bet Button");
    EXPECT_EQ(game->machine().bet(), 4);
}

TEST_F(SpinFixture, AGiftCollectedWhileTheWinCountsUpStillEndsTheSpin) {
    // The free-credits button can be pressed while a win counts up; collecting sets the credit
    // display at once, and the spin must still end so that the next one can start.
    StartGame(FindSeed(WinningWithoutScatter), [] { SecurityPlayerPrefs::SetString("hourly", "2026-12-23 08:00:00"); });
    ASSERT_TRUE(Tap("Spin Button"));
    ASSERT_TRUE(RunUntil([&] { return SecurityPlayerPrefs::GetInt("PlayCount", 0) == 1; }));
    ASSERT_TRUE(game->IsSpinning());  // counting up
    ASSERT_TRUE(Tap("FreeCredit Button"));
    host->Step();
    ASSERT_TRUE(Tap("HourlyButton"));
    ASSERT_TRUE(RunUntil([&] { return !game->IsSpinning(); }, 5));
    ASSERT_TRUE(Tap("Close"));
    ASSERT_TRUE(RunUntil([&] { return FreeCreditsPopupsOnScreen() == 0 && !Find("AlertBG"); }, 5));
    ASSERT_TRUE(Tap("Spin Button"));
    EXPECT_TRUE(game->IsSpinning());
    ASSERT_TRUE(RunUntil([&] { return SecurityPlayerPrefs::GetInt("PlayCount", 0) == 2; }));
}

TEST_F(SpinFixture, TheOutcomeStepDrawsWithTheStoredAwardsAndSettledSpins) {
    // The stored "ScatterCount" and "PlayCount" decide the first-scatter rule: from 100 settled
    // spins without an award it is certain, with an award or before 13 settled spins it is off.
    struct Case {
        int scatterCount, playCount;
        bool forced;
    };
    for (const Case c : {Case{0, 100, true}, Case{1, 100, false}, Case{0, 12, false}}) {
        SCOPED_TRACE("ScatterCount " + std::to_string(c.scatterCount) + ", PlayCount " + std::to_string(c.playCount));
        host.reset();
        store = platform::MemorySettingsStore();
        StartGame(5, [&] {
            SecurityPlayerPrefs::SetInt("ScatterCount", c.scatterCount);
            SecurityPlayerPrefs::SetInt("PlayCount", c.playCount);
        });
        // What the machine draws next with those counters, and with the rule in play.
        auto drawnWith = [&](int scatterCount, int playCount) {
            Machine twin = game->machine();
            twin.PayForSpin();
            twin.DrawOutcome(scatterCount, playCount);
            return twin.reelIndex();
        };
        const Machine::Stops told = drawnWith(c.scatterCount, c.playCount), forced = drawnWith(0, 100);
        ASSERT_TRUE(Tap("Spin Button"));
        EXPECT_EQ(game->machine().reelIndex(), told);
        EXPECT_EQ(game->machine().reelIndex() == forced, c.forced);
    }
}
