// What the game offers a player who can't see the screen (what it says aloud, the buttons and
// dialogs of the screen), and the reduced motion a player may ask for.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "SpinFixture.h"
#include "game/AccessibleScreen.h"
#include "game/Announcer.h"
#include "game/widgets/Blink.h"
#include "game/widgets/Item.h"

namespace {

// Plays the game step by step and checks the lines its announcer speaks, the buttons and dialogs
// that AccessibleScreen reads from the element tree, and what reduced motion changes. Predicates
// like this one let FindSeed pick a seed by the outcome wanted, and the game is then started with
// that seed. Spoken lines gather in the fixture, where tests compare them with the machine's state
// and the reels' cells. Reduced motion is set before the game starts.
bool Losing(const Machine& m) { return m.win() == 0 && m.scatter() == 0; }
// A win that brings the coin shower, without free games.
bool ShowerWin(const Machine& m) { return m.win() >= 2 * m.TotalBet() && m.scatter() == 0; }

class Accessibility : public SpinFixture {
protected:
    // The announcer belongs to the game, so it can be listened to only after StartGame; a line
    // spoken during the start itself would not be collected.
    void StartListening(uint64_t seed) {
        StartGame(seed);
        game->announcer().Listen([this](const std::string& line) { said.push_back(line); });
    }
    // One turning reel is enough, so this becomes false only when the last reel has stopped.
    bool ReelsTurning() const {
        for (const Reel* reel : game->mainScreen()._reels)
            if (reel->isSpinning) return true;
        return false;
    }
    // What the centre row shows, read from the reels' own cells.
    Machine::Window CentreCells() const {
        // Rows 0 and 2 keep their zero value, which is enough because SpinResult names only the
        // symbols in row 1.
        Machine::Window window{};
        const auto& reels = game->mainScreen()._reels;
        for (size_t r = 0; r < reels.size(); ++r) window[r][1] = reels[r]->Items()[2]->_type;
        return window;
    }
    std::vector<std::string> Captions() {
        std::vector<std::string> out;
        for (const auto& b : AccessibleScreen::Of(*game, *host->root()).buttons) out.push_back(b.caption);
        return out;
    }

    // The lines heard so far, in the order spoken. A test clears it to look at a later event
    // alone.
    std::vector<std::string> said;
};

// Seconds from the tap on SPIN until the settlement, and the stops of the spin that follows.
struct TwoSpins {
    double firstSpinSeconds = 0;
    Machine::Stops first{}, second{};
    // Read after the second spin, so it carries the outcome of both.
    int64_t credit = 0;
};

}  // namespace

TEST(Announcer, LinesSayWhatTheReelsShowAndWhatWasWon) {
    // The outer rows hold other symbols, a scatter among them, so a line built from the wrong row
    // would not match. The middle entries give cherry, single bar, red seven.
    Machine::Window view{};
    view[0] = {Machine::BLANK, Machine::CHERRY, Machine::BLANK};
    view[1] = {Machine::RED_SEVEN, Machine::SINGLE_BAR, Machine::SCATTER};
    view[2] = {Machine::CHERRY, Machine::RED_SEVEN, Machine::BLANK};
    struct Case {
        std::string line, expected;
    };
    // The cases cover singular and plural, the comma in thousands, and a win of 30 on 0 lines,
    // where the part about lines is left out.
    const Case cases[] = {
        {Announcer::SpinResult(view, 0, 0), "Cherry, single bar, red seven: no win"},
        {Announcer::SpinResult(view, 120, 3), "Cherry, single bar, red seven: won 120 credits on 3 lines"},
        {Announcer::SpinResult(view, 1, 1), "Cherry, single bar, red seven: won 1 credit on 1 line"},
        {Announcer::SpinResult(view, 12500, 1), "Cherry, single bar, red seven: won 12,500 credits on 1 line"},
        {Announcer::SpinResult(view, 30, 0), "Cherry, single bar, red seven: won 30 credits"},
        {Announcer::Credit(1120), "Credit 1,120"},
        {Announcer::FreeGamesLeft(11), "11 free games left"},
        {Announcer::FreeGamesLeft(1), "1 free game left"},
        {Announcer::FreeGamesLeft(0), "No free game left"},
        {Announcer::FreeGamesAwarded(12, 12), "12 free games won, 12 left"},
        {Announcer::FreeGamesOver(300), "Free games over: won 300 credits"},
        {Announcer::GiftCollected("hourly gift", 150, 1150), "Hourly gift collected: 150 credits, credit 1,150"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.line, c.expected);
    EXPECT_STREQ(Machine::SymbolName(Machine::TRIPLE_DIAMOND), "triple diamond");
    EXPECT_STREQ(Machine::SymbolName(Machine::SCATTER), "scatter");
    // SYMBOL_COUNT is one past the last symbol and -1 lies before the first; both must give a name
    // and not read outside the table.
    EXPECT_STREQ(Machine::SymbolName(Machine::SYMBOL_COUNT), "unknown");
    EXPECT_STREQ(Machine::SymbolName(-1), "unknown");
}

TEST(Announcer, EveryListenerHearsEachLineAndAFailingOneStopsNoOther) {
    Announcer announcer;
    std::vector<std::string> first, second;
    announcer.Listen([&](const std::string& line) { first.push_back(line); });
    // The failing listener stands between the other two, so the third hears the line only if Say
    // catches the exception and carries on.
    announcer.Listen([](const std::string&) { throw std::runtime_error("the page has gone"); });
    announcer.Listen([&](const std::string& line) { second.push_back(line); });
    announcer.Say("Credit 940");
    EXPECT_EQ(first, std::vector<std::string>{"Credit 940"});
    EXPECT_EQ(second, std::vector<std::string>{"Credit 940"});
}

TEST_F(Accessibility, ASpinsResultIsSaidOnceTheReelsHaveStoppedWithTheCreditAfter) {
    StartListening(FindSeed(Losing));
    ASSERT_TRUE(Tap("Spin Button"));
    // Waits for the reels to start, since otherwise the loop below could end before it had checked
    // anything.
    ASSERT_TRUE(RunUntil([&] { return ReelsTurning(); }));
    while (ReelsTurning()) {
        EXPECT_TRUE(said.empty()) << "said before the reels stopped: " << said.front();
        host->Step();
    }
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[0], Announcer::SpinResult(CentreCells(), 0, 0));
    EXPECT_EQ(said[0], Announcer::SpinResult(game->machine()));
    // 940 is the credit once the bet is taken and nothing is won; the next test expects 940 plus
    // the win.
    EXPECT_EQ(said[1], "Credit 940");
}

TEST_F(Accessibility, AWinIsSaidWithItsCredits) {
    StartListening(FindSeed(ShowerWin));
    ASSERT_TRUE(Tap("Spin Button"));
    ASSERT_TRUE(RunUntil([&] { return !game->IsSpinning(); }));
    const int win = game->machine().win();
    ASSERT_GT(win, 0);
    ASSERT_GE(said.size(), 2u);
    // The lines in play whose pay is in the win, counted from the evaluation's own table.
    int paid = 0;
    for (int i = 0; i < game->machine().linesPlayed(); ++i) {
        // For each reel the payline gives the row it crosses, which picks one symbol per reel.
        // PAYLINE is indexed from 0 while EvaluateLine takes line numbers from 1, hence i + 1
        // below.
        const Machine::Line& rows = Machine::PAYLINE[size_t(i)];
        Machine::Line symbols{};
        for (size_t r = 0; r < 3; ++r) symbols[r] = game->machine().reelItem()[r][size_t(rows[r])];
        paid += Machine::EvaluateLine(symbols, i + 1, game->machine().bet()).pay > 0;
    }
    ASSERT_GT(paid, 0);
    EXPECT_EQ(said[0], Announcer::SpinResult(CentreCells(), win, paid));
    // The text stops at "line" so that it fits both "1 line" and "3 lines".
    EXPECT_NE(said[0].find(": won " + std::to_string(win) + " credits on " + std::to_string(paid) + " line"),
              std::string::npos)
        << said[0];
    EXPECT_EQ(said[1], Announcer::Credit(940 + win));
}

TEST_F(Accessibility, AFreeGameSaysHowManyAreLeftAndAGiftWhatItBrought) {
    StartListening(FindSeed(Losing));
    game->machine().SetFreeGames(5, 12);
    game->StartSpin();
    // PlayCount reaching 1 marks the spin as settled, by which time its lines have been spoken.
    ASSERT_TRUE(RunUntil([&] { return SecurityPlayerPrefs::GetInt("PlayCount", 0) == 1; }));
    // The order matters: the result, then the games left (5 less the one just played), then the
    // credit.
    EXPECT_EQ(said, (std::vector<std::string>{Announcer::SpinResult(game->machine()),
                                              "4 free games left", Announcer::Credit(game->machine().credit())}));

    // The popup over the series holds its next game back while the gift is collected.
    const platform::TimePoint now = game->clock().UtcNow();
    // The first time is already past, so the hourly gift can be collected; the second is still
    // five hours ahead.
    game->SetGiftTimes(now - std::chrono::hours(2), now + std::chrono::hours(5));
    game->OnFreeCredit();
    host->Step();
    // Forgets the free game's lines, and the credit is read next, before the tap, so the expected
    // line can add the reward to it.
    said.clear();
    const int64_t credit = game->machine().credit();
    ASSERT_TRUE(Tap("HourlyButton"));
    ASSERT_TRUE(RunUntil([&] { return !said.empty(); }, 2));
    EXPECT_EQ(said, std::vector<std::string>{Announcer::GiftCollected("hourly gift", Game::HOURLY_REWARD,
                                                                      credit + Game::HOURLY_REWARD)});
}

TEST_F(Accessibility, TheMainScreensButtonsInReadingOrderAndAPopupAsADialogOverThem) {
    StartGame(1);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"SETTINGS", "PAY TABLE", "FREE CREDITS", "LEADERBOARD", "LINES",
                                                    "BET", "SPIN"}));
    AccessibleScreen screen = AccessibleScreen::Of(*game, *host->root());
    EXPECT_TRUE(screen.dialogs.empty());
    // A button's dialog is an index into the dialogs list, and -1 means that it belongs to the
    // main screen.
    for (const auto& b : screen.buttons) EXPECT_EQ(b.dialog, -1) << b.caption;

    ASSERT_TRUE(Tap("SettingButton"));
    screen = AccessibleScreen::Of(*game, *host->root());
    ASSERT_EQ(screen.dialogs.size(), 1u);
    EXPECT_FALSE(screen.dialogs[0].title.empty());
    ASSERT_FALSE(screen.buttons.empty());
    bool closes = false;
    for (const auto& b : screen.buttons) {
        EXPECT_EQ(b.dialog, 0) << b.caption << ": a button under the popup is listed";
        EXPECT_NE(b.caption, "SPIN");
        // One and the same button must both be the way back and read CLOSE; two buttons sharing
        // those traits would not do.
        closes = closes || (b.isBack && b.caption == "CLOSE");
    }
    EXPECT_TRUE(closes);
}

TEST_F(Accessibility, EachPopupIsADialogNamedByItsTitle) {
    StartGame(1);
    struct Case {
        std::function<void()> open;
        std::string title;
    };
    // Each popup is opened by calling the game directly, so its title is tested apart from the
    // button that leads to it.
    const Case cases[] = {
        {[&] { game->OnFreeCredit(); }, "FREE CREDITS"},
        {[&] { game->ShowPaytable(); }, "PAY TABLE"},
        {[&] { game->ShowSetting(); }, "OPTIONS"},
        {[&] { game->ShowFreeGamesAward(12); }, "FREE GAMES"},
        {[&] { game->ShowAlert("EARNED COINS", "You've earned 120 coins.", "COLLECT"); }, "EARNED COINS"},
        {[&] { game->ShowConfirm("REVIEW", "Enjoying VORTALUX?", "LATER", "REVIEW NOW", [](bool) {}); }, "REVIEW"},
    };
    for (const Case& c : cases) {
        c.open();
        host->Step();
        const AccessibleScreen screen = AccessibleScreen::Of(*game, *host->root());
        ASSERT_FALSE(screen.dialogs.empty()) << c.title;
        // The popup opened last is the last dialog in the list.
        EXPECT_EQ(screen.dialogs.back().title, c.title);
        // Removes the popup and steps once before the next case, so that each title is read
        // without an earlier popup beneath it.
        for (engine::Element* cover : game->OpenCovers()) cover->Destroy();
        host->Step();
    }
}

TEST_F(Accessibility, TheScreensRectanglesAreSharesOfTheViewFromItsTopLeft) {
    AccessibleScreen screen;
    // The quotes in the title show that it is escaped on its way into the JSON.
    screen.dialogs.push_back({"SETTINGS \"1\""});
    // The position is the button's centre, measured from the middle of the view with y upwards.
    // Its left edge is 320 + 160 - 32 = 448, and 448 / 640 = 0.7; its top is 568 + 284 - 28.4 =
    // 823.6 down, and 823.6 / 1136 = 0.725. The size gives 64 / 640 = 0.1 and 56.8 / 1136 = 0.05.
    screen.buttons.push_back({"SPIN", {160, -284}, {64, 56.8f}, 0, true});
    EXPECT_EQ(screen.ToJson({640, 1136}),
              "{\"dialogs\":[{\"title\":\"SETTINGS \\\"1\\\"\"}],\"buttons\":[{\"caption\":\"SPIN\",\"x\":0.7000,"
              "\"y\":0.7250,\"w\":0.1000,\"h\":0.0500,\"dialog\":0,\"back\":true}]}");
}

TEST_F(Accessibility, ReducedMotionShortensTheSpinAndKeepsEveryFigure) {
    const uint64_t seed = FindSeed(ShowerWin);
    // Plays two spins from the same seed and returns their figures, so that the two runs differ
    // only in the motion setting. The saved values are wiped each time, because the wait for a
    // PlayCount of 1 needs a count that starts from nothing.
    auto play = [&](bool reduced) {
        settings.reducedMotion = reduced;
        StartGame(seed, [] { SecurityPlayerPrefs::DeleteAll(); });  // each a new player
        TwoSpins result;
        const double tapped = host->loop().time();
        EXPECT_TRUE(Tap("Spin Button"));
        EXPECT_TRUE(RunUntil([&] { return SecurityPlayerPrefs::GetInt("PlayCount", 0) == 1; }));
        // Measured on the game loop's clock, so the speed of the computer running the test has no
        // part in it.
        result.firstSpinSeconds = host->loop().time() - tapped;
        result.first = game->machine().reelIndex();
        host->StepSeconds(12);  // the win counted, the coins fallen
        EXPECT_TRUE(Tap("Spin Button"));
        EXPECT_TRUE(RunUntil([&] { return !game->IsSpinning(); }));
        result.second = game->machine().reelIndex();
        result.credit = game->machine().credit();
        // Ends this game before the next call starts another.
        host.reset();
        return result;
    };
    const TwoSpins usual = play(false);
    const TwoSpins reduced = play(true);
    EXPECT_LT(reduced.firstSpinSeconds, usual.firstSpinSeconds * 0.5)
        << reduced.firstSpinSeconds << " s against " << usual.firstSpinSeconds << " s";
    EXPECT_EQ(reduced.first, usual.first);
    // The second spin is the telling one: had reduced motion skipped any random draw after the
    // first win, the stops here would differ.
    EXPECT_EQ(reduced.second, usual.second);  // the coins' draws are made unseen
    EXPECT_EQ(reduced.credit, usual.credit);
}

TEST_F(Accessibility, ReducedMotionDropsTheCoinShowerAndHoldsTheGlowStill) {
    settings.reducedMotion = true;
    StartGame(FindSeed(ShowerWin));
    ASSERT_TRUE(Tap("Spin Button"));
    ASSERT_TRUE(RunUntil([&] { return SecurityPlayerPrefs::GetInt("PlayCount", 0) == 1; }));
    int coins = 0, glowing = 0;
    for (int frame = 0; frame < 120; ++frame) {
        host->Step();
        // A coin is counted again in each frame it is present, so the sum is no number of coins;
        // only zero has a meaning here.
        for (auto& child : game->views().gameView->children()) coins += child->name() == "Coin";
        for (const Reel* reel : game->mainScreen()._reels)
            for (const Item* item : reel->Items()) {
                if (!item->isRunningEffect) continue;
                ++glowing;
                // Holding still means that the item keeps its base scale and its cover, if there
                // is one, a fixed opacity of 0.7 in every frame looked at.
                EXPECT_FLOAT_EQ(item->element()->scale.x, item->scale_base);
                if (auto* cover = item->cover.Get()) EXPECT_FLOAT_EQ(cover->image->color.a, 0.7f);
            }
    }
    EXPECT_EQ(coins, 0);
    // Without a glowing item the checks inside the loop would never have run, and the test would
    // pass without showing anything.
    EXPECT_GT(glowing, 0);
}

TEST_F(Accessibility, TheFreeCreditButtonsGlowPulsesOnlyWithoutReducedMotion) {
    for (const bool reduced : {false, true}) {
        settings.reducedMotion = reduced;
        StartGame(1);
        // Fetched anew in each round, since the pointer belongs to a game that ends with the host.
        const Blink* blink = game->mainScreen().freeCreditBlink;
        ASSERT_NE(blink, nullptr);
        // Collects the distinct opacities seen over 60 frames: a steady glow leaves one value, a
        // pulsing one many.
        std::set<float> alphas;
        for (int frame = 0; frame < 60; ++frame) {
            host->Step();
            if (auto* cover = blink->cover.Get()) alphas.insert(cover->image->color.a);
        }
        // Comparing with the whole set also fails when no cover was ever found, as the set would
        // then be empty.
        if (reduced) EXPECT_EQ(alphas, std::set<float>{1.0f});
        else EXPECT_GT(alphas.size(), 10u);
        host.reset();
    }
}
