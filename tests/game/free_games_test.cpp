/*
 * Plays free-game series through the running game and checks that popups, caption, machine
 * counters and stored entries tell the same story. All but the last test put their starting
 * entries into the store in the callback given to StartGame, then tap buttons and step the host.
 * FreeTotal and FreeLeft together carry a series across starts, so a test can begin in the middle
 * of one by storing them. The last test sets the counters on the machine directly.
 */
#include <gtest/gtest.h>

#include <regex>
#include <vector>

#include "SpinFixture.h"
#include "game/Utilities.h"

namespace {

// The size and colour tags are part of the label's text, so the comparison must include them.
const char* kAwardText = "YOU'VE EARNED\n<size=50><color=#ffff00ff>12</color></size>\nFREE GAMES! ENJOY!";

// The caption's label while a series is played.
std::string Caption(Game& g) {
    // An absent caption, one without children or one without a label reads as an empty text, so
    // the frame loop can ask on every frame.
    auto* caption = g.freeGamesCaption();
    if (!caption || caption->children().empty() || !caption->children()[0]->label) return "";
    return caption->children()[0]->label->text;
}

}  // namespace

TEST_F(SpinFixture, AFullSeriesFromAwardToSummary) {
    // From 100 settled spins on, a player who never had free games is shown the scatter.
    const uint64_t seed = FindSeed([](const Machine& g) { return g.scatter() == 1; }, 100, 0);
    // The stored count is the same 100 that FindSeed was given, so the seed is tried under the
    // count the game starts with.
    StartGame(seed, [] { SecurityPlayerPrefs::SetInt("PlayCount", 100); });
    ASSERT_TRUE(Tap("Spin Button"));
    ASSERT_TRUE(RunUntil([&] { return Find("Start Button") != nullptr; }, 30));
    // Both counts are stored while the popup still waits for its tap.
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("FreeTotal", 0), 12);
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("FreeLeft", 0), 12);
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("ScatterCount", 0), 1);
    EXPECT_EQ(Text("ResultLabel"), kAwardText);
    EXPECT_EQ(Text("StartLabel"), "START");

    std::vector<std::string> captions;
    // Read after the paid spin has settled, so its bet stays out of the difference compared with
    // freeWin at the end.
    int64_t creditBefore = game->machine().credit();
    int summaryAt = -1;
    for (int frame = 0; frame < 60 * 600 && summaryAt < 0; ++frame) {
        if (Find("Start Button")) { ASSERT_TRUE(Tap("Start Button")); }  // a retrigger opens it again
        host->Step();
        const std::string c = Caption(*game);
        // Only changes are kept, as one caption stands for many frames. A caption with a new total
        // but the same count would become its own entry and fail the count check below.
        if (!c.empty() && (captions.empty() || captions.back() != c)) captions.push_back(c);
        if (Text("ResultLabel").rfind("FINISHED", 0) == 0) summaryAt = frame;
        if (game->machine().freeTotal() > 0) {
            EXPECT_FALSE(game->mainScreen().buttons[0]->activeSelf());
        }
    }
    ASSERT_GE(summaryAt, 0) << "the series never ended";
    ASSERT_FALSE(captions.empty());
    EXPECT_EQ(captions.front(), "FREE GAMES 0 OF 12");
    // Each caption counts one more game played, of a total that only grows.
    std::regex form("FREE GAMES (\\d+) OF (\\d+)");
    // Starting at -1 lets the first caption, with 0 played, pass the same "one more" check as the
    // rest.
    int played = -1, total = 0;
    for (const auto& c : captions) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(c, m, form)) << c;
        EXPECT_EQ(std::stoi(m[1]), played + 1) << c;
        EXPECT_GE(std::stoi(m[2]), total);
        played = std::stoi(m[1]);
        total = std::stoi(m[2]);
    }
    // A caption counts the games before the current one: a series of 12 ends on "11 OF 12".
    EXPECT_EQ(played + 1, total);  // the last caption is the last game

    EXPECT_EQ(Text("ResultLabel"), "FINISHED ALL FREE GAMES!\n YOU'VE EARNED :");
    EXPECT_EQ(Text("Win Number"), Utilities::GroupDigits(game->machine().freeWin()));
    EXPECT_EQ(game->machine().credit() - creditBefore, game->machine().freeWin());  // free games are paid as they are won
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("FreeTotal", -1), 0);
    // The 100 stored, the spin that won the series and each free game: 113 for a series of 12.
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("PlayCount", 0), 101 + total);
    EXPECT_TRUE(game->mainScreen().buttons[0]->activeSelf());
    EXPECT_EQ(game->freeGamesCaption(), nullptr);
    ASSERT_TRUE(Tap("Close Button"));
    host->Step();
    EXPECT_EQ(Find("AlertBG"), nullptr);
}

TEST_F(SpinFixture, AResumedSeriesOffersTheGamesLeftAndCarriesOn) {
    StartGame(3, [] {
        SecurityPlayerPrefs::SetInt("FreeTotal", 12);
        SecurityPlayerPrefs::SetInt("FreeLeft", 7);
    });
    EXPECT_EQ(Text("ResultLabel"), "YOU STILL HAVE\n<size=50><color=#ffff00ff>7</color></size>\nFREE GAMES MORE!");
    ASSERT_TRUE(Tap("Start Button"));
    host->Step();
    // 12 in all less 7 left makes 5 played.
    EXPECT_EQ(Caption(*game), "FREE GAMES 5 OF 12");
    EXPECT_FALSE(game->mainScreen().buttons[1]->activeSelf());
    const int64_t credit = game->machine().credit();
    host->StepSeconds(0.6);
    EXPECT_TRUE(game->IsSpinning());  // the free game started 0.5 s later
    EXPECT_EQ(game->machine().credit(), credit);  // and cost nothing
}

TEST_F(SpinFixture, AStoredSeriesWithNoGamesLeftGoesToTheSummary) {
    StartGame(3, [] {
        SecurityPlayerPrefs::SetInt("FreeTotal", 12);
        SecurityPlayerPrefs::SetInt("FreeLeft", 0);
    });
    // No offer opens at the start; the label first appears with the summary.
    EXPECT_EQ(Find("ResultLabel"), nullptr);
    host->StepSeconds(1.05);
    EXPECT_EQ(Text("ResultLabel"), "FINISHED ALL FREE GAMES!\n YOU'VE EARNED :");
    EXPECT_EQ(Text("Win Number"), "0");
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("FreeTotal", -1), 0);
}

TEST_F(SpinFixture, StoredCountsOutOfRangeAreBroughtIntoRange) {
    struct Case { int total, left, wantTotal, wantLeft; };
    // The total is brought into 0 to 100 first, then the left count into 0 to that total: -5/3
    // gives 0/0, because a total of 0 leaves no room for the 3.
    for (Case c : {Case{12, 20, 12, 12}, Case{12, -3, 12, 0}, Case{150, 40, 100, 40}, Case{-5, 3, 0, 0}}) {
        host.reset();
        store.DeleteAll();
        StartGame(3, [&] {
            SecurityPlayerPrefs::SetInt("FreeTotal", c.total);
            SecurityPlayerPrefs::SetInt("FreeLeft", c.left);
        });
        EXPECT_EQ(game->machine().freeTotal(), c.wantTotal) << c.total << "/" << c.left;
        EXPECT_EQ(game->machine().freeLeft(), c.wantLeft) << c.total << "/" << c.left;
    }
}

TEST_F(SpinFixture, AwardsStopAtAHundredGames) {
    StartGame(3);
    struct Case { int total, left, added, wantTotal, wantLeft; };
    // An award adds 12 games or whatever still fits under 100: at 96 only 4 fit, so the left count
    // goes from 3 to 7.
    for (Case c : {Case{0, 0, 12, 12, 12}, Case{12, 5, 12, 24, 17}, Case{96, 3, 4, 100, 7}, Case{100, 9, 0, 100, 9}}) {
        // The left count comes first here, the reverse of the order in Case.
        game->machine().SetFreeGames(c.left, c.total);
        EXPECT_EQ(game->machine().AwardFreeGames(), c.added) << c.total;
        EXPECT_EQ(game->machine().freeTotal(), c.wantTotal);
        EXPECT_EQ(game->machine().freeLeft(), c.wantLeft);
    }
    // Three scatters landing in a full series: no popup, no award counted; the game they
    // settle is the first of the nine left, and the next free game follows.
    game->machine().SetFreeGames(9, 100);
    game->machine().SetReelIndex({2, 4, 4});  // a scatter on every centre row
    // The outcome is worked out from the stops just set, so this must follow SetReelIndex and
    // precede StopSpin, which settles it.
    game->machine().EvaluateOutcome();
    ASSERT_EQ(game->machine().scatter(), 1);
    ASSERT_EQ(game->machine().win(), 0);  // nothing to count up: the continuation follows at once
    game->StopSpin();
    host->StepSeconds(0.6);
    EXPECT_EQ(Find("Start Button"), nullptr);
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("ScatterCount", 0), 0);
    // A game comes off the count when it settles, not when it starts: 9 - 1 = 8 although the next
    // one is already spinning, and 100 - 8 gives the caption's 92.
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("FreeLeft", 0), 8);
    EXPECT_TRUE(game->IsSpinning());
    EXPECT_EQ(Caption(*game), "FREE GAMES 92 OF 100");
}
