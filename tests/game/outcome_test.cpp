// The outcome step with scripted draws: which draws it asks for, in which order and ranges,
// and what it makes of them; and the state arithmetic of a spin.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "engine/Random.h"
#include "game/Game.h"
#include "game/save/SecurityPlayerPrefs.h"
#include "platform/clock/Clock.h"
#include "platform/store/SettingsStore.h"

namespace {

// One expected draw: the range asked for and the value handed back.
struct Step {
    int a, b, value;
};
Step S(int stop) { return {0, Game::REEL_LENGTH, stop}; }  // a stop
Step C(int r) { return {0, 100, r}; }                      // a chance 0…99
Step L(int r) { return {0, 1000, r}; }                     // the streak's chance 0…999
Step K(int length) { return {7, 12, length}; }             // a streak's length
Step F(int offset) { return {-1, 2, offset}; }             // the first scatter's offset

using Script = std::vector<Step>;

Script Join(std::initializer_list<Script> parts) {
    Script all;
    for (const Script& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Hands out the scripted values and fails on any draw that is not the next one expected.
class ScriptedDraws : public Game::DrawSource {
public:
    explicit ScriptedDraws(Script script) : _script(std::move(script)) {}
    int Draw(int a, int b) override {
        if (_next >= _script.size()) {
            ADD_FAILURE() << "unexpected draw R(" << a << ", " << b << ") after " << _next << " draws";
            return a;
        }
        const Step& s = _script[_next++];
        EXPECT_EQ(a, s.a) << "draw " << _next << ": low end";
        EXPECT_EQ(b, s.b) << "draw " << _next << ": high end";
        return s.value;
    }
    size_t Left() const { return _script.size() - _next; }

private:
    Script _script;
    size_t _next = 0;
};

class OutcomeTest : public ::testing::Test {
protected:
    void SetUp() override {
        game.UseMachineTables();
        game._bet = 1;
        game._payline = Game::PAYLINE_COUNT;
        game._credit = 10000;  // at 5000 and more a streak starts with chance 3 in 1000
        game._luckyTimer = 0;
        game._freeTotal = 0;
        game._freeLeft = 0;
        game._freeWin = 0;
    }

    // Runs one outcome step on `script` and checks that every scripted draw was asked for.
    void Draw(Script script, int scatterCount = 1, int playCount = 0) {
        ScriptedDraws source(std::move(script));
        game._drawSource = &source;
        game.DrawOutcome(scatterCount, playCount);
        game._drawSource = nullptr;
        EXPECT_EQ(source.Left(), 0u) << "scripted draws not asked for";
    }

    engine::Random random{11};
    platform::FakeClock clock{platform::TimePoint{}};
    Game game{random, clock};
};

using Stops = std::array<int, 3>;

// Reels at 14, 3, 8: a triple diamond on reel 0 (a wild stop) paying 60 at bet 1 on line 7;
// with reel 0 re-drawn to 10 the window pays 14. Reels 1 and 2 are not at wild stops.
const Script kWildOnReel0 = {S(14), S(3), S(8)};

TEST_F(OutcomeTest, GetItemsShowsTheStopAndItsNeighboursAroundTheStrip) {
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < Game::REEL_LENGTH; ++k) game.REEL[r][k] = 100 * r + k;
    game._reelIndex = {0, 21, 7};
    game.GetItems();
    EXPECT_EQ(game._reelItem[0], (Stops{21, 0, 1}));      // lower row wraps to the last entry
    EXPECT_EQ(game._reelItem[1], (Stops{120, 121, 100}));  // upper row wraps to the first
    EXPECT_EQ(game._reelItem[2], (Stops{206, 207, 208}));
}

struct ThresholdCase {
    const char* name;
    int luckyTimer;
    int forcedThreshold;
    Script script;
    Stops stops;
    int luckyTimerAfter;
    int win;
};

TEST_F(OutcomeTest, WildStopIsKeptUpToTheThresholdAndReDrawnAbove) {
    const std::vector<ThresholdCase> cases = {
        {"no streak, 35 keeps", 0, -1, Join({{L(3)}, kWildOnReel0, {C(35), C(99), C(99)}}), {14, 3, 8}, 0, 60},
        {"no streak, 36 re-draws at once", 0, -1, Join({{L(999)}, kWildOnReel0, {C(36), S(10), C(0), C(0)}}),
         {10, 3, 8}, 0, 14},
        {"re-drawn onto a wild stop, it stands", 0, -1, Join({{L(999)}, kWildOnReel0, {C(99), S(16), C(99), C(99)}}),
         {16, 3, 8}, 0, 40},
        {"lucky spin, 65 keeps", 3, -1, Join({kWildOnReel0, {C(65), C(0), C(0)}}), {14, 3, 8}, 2, 60},
        {"lucky spin, 66 re-draws", 3, -1, Join({kWildOnReel0, {C(66), S(10), C(0), C(0)}}), {10, 3, 8}, 2, 14},
        {"stops 13 and 17 are wild stops, 12 and 18 are not", 0, -1,
         {L(999), S(12), S(17), S(13), C(99), C(99), S(16), C(99), S(8)}, {12, 16, 8}, 0, 40},
        {"stop 18 is not a wild stop", 0, -1, {L(999), S(18), S(0), S(10), C(99), C(99), C(99)}, {18, 0, 10}, 0, 100},
        {"threshold held at 65: no streak draws", 0, 65, Join({kWildOnReel0, {C(65), C(0), C(0)}}), {14, 3, 8}, 0, 60},
        {"threshold held at 35", 4, 35, Join({kWildOnReel0, {C(36), S(10), C(0), C(0)}}), {10, 3, 8}, 4, 14},
    };
    for (const ThresholdCase& c : cases) {
        SCOPED_TRACE(c.name);
        game._luckyTimer = c.luckyTimer;
        game._forcedThreshold = c.forcedThreshold;
        Draw(c.script);
        EXPECT_EQ(game._reelIndex, c.stops);
        EXPECT_EQ(game._luckyTimer, c.luckyTimerAfter);
        EXPECT_EQ(game._win, c.win);
        EXPECT_FALSE(game._winCapRedrawn);
    }
}

struct StreakStartCase {
    int64_t credit;  // after paying
    int bet;
    Script streakDraws;
    bool lucky;
    int luckyTimerAfter;
};

TEST_F(OutcomeTest, StreakStartsByTheBalanceAfterPaying) {
    // A lucky spin keeps the wild at chance 65; an ordinary one re-draws it.
    const std::vector<StreakStartCase> cases = {
        {29, 3, {K(7)}, true, 6},  // 29 < 10 × bet 3: always, no chance drawn
        {0, 1, {K(11)}, true, 10},
        {30, 3, {L(4), K(9)}, true, 8},  // from 10 × bet on: 5 in 1000 below 1000
        {30, 3, {L(5)}, false, 0},
        {999, 1, {L(4), K(7)}, true, 6},
        {1000, 1, {L(4)}, false, 0},  // 4 in 1000 from 1000 on
        {1000, 1, {L(3), K(8)}, true, 7},
        {4999, 9, {L(3), K(10)}, true, 9},
        {5000, 1, {L(3)}, false, 0},  // 3 in 1000 from 5000 on
        {5000, 1, {L(2), K(7)}, true, 6},
    };
    for (const StreakStartCase& c : cases) {
        SCOPED_TRACE("credit " + std::to_string(c.credit) + ", bet " + std::to_string(c.bet));
        game._credit = c.credit;
        game._bet = c.bet;
        game._luckyTimer = 0;
        const Script reDraw = c.lucky ? Script{} : Script{S(10)};
        Draw(Join({c.streakDraws, kWildOnReel0, {C(65)}, reDraw, {C(0), C(0)}}));
        EXPECT_EQ(game._reelIndex[0], c.lucky ? 14 : 10);
        EXPECT_EQ(game._luckyTimer, c.luckyTimerAfter);
        EXPECT_EQ(game._credit, c.credit);  // the outcome step pays nothing
    }
}

TEST_F(OutcomeTest, StreakCoversItsFirstSpinAndTheNextSixToTen) {
    for (int length : {7, 11}) {
        SCOPED_TRACE("length " + std::to_string(length));
        game._luckyTimer = 0;
        int lucky = 0;
        for (int spin = 0; spin <= length; ++spin) {
            const bool first = spin == 0, after = spin == length;
            // Only a spin without a running streak draws its chance.
            const Script streak = first ? Script{L(2), K(length)} : after ? Script{L(999)} : Script{};
            // The chance 65 tells a lucky spin (kept) from an ordinary one (re-drawn).
            const Script reDraw = after ? Script{S(10)} : Script{};
            Draw(Join({streak, kWildOnReel0, {C(65)}, reDraw, {C(0), C(0)}}));
            if (game._reelIndex[0] == 14) ++lucky;
            EXPECT_EQ(game._luckyTimer, after ? 0 : length - 1 - spin);
        }
        EXPECT_EQ(lucky, length);
    }
}

struct FirstScatterCase {
    int scatterCount, playCount;
    Script rule;  // the rule's draws after the wild re-draw
    Stops stops;
};

TEST_F(OutcomeTest, FirstScatterRuleForNewPlayers) {
    // The drawn stops 1, 1, 1 show no scatter on reels 1 and 2 and pay 5 on line 19.
    const std::vector<FirstScatterCase> cases = {
        {0, 12, {}, {1, 1, 1}},                              // not before 13 settled spins
        {0, 13, {C(12), F(-1), F(0), F(1)}, {1, 4, 5}},      // chance 13 in 100
        {0, 13, {C(13)}, {1, 1, 1}},
        {0, 100, {C(99), F(1), F(-1), F(0)}, {3, 3, 4}},     // certain from 100 on
        {0, 250, {C(99), F(0), F(1), F(-1)}, {2, 5, 3}},
        {1, 100, {}, {1, 1, 1}},                             // over once free games were awarded
        {3, 13, {}, {1, 1, 1}},
    };
    for (const FirstScatterCase& c : cases) {
        SCOPED_TRACE("ScatterCount " + std::to_string(c.scatterCount) + ", PlayCount " + std::to_string(c.playCount));
        Draw(Join({{L(999), S(1), S(1), S(1), C(0), C(0), C(0)}, c.rule}), c.scatterCount, c.playCount);
        EXPECT_EQ(game._reelIndex, c.stops);
        const bool pushed = c.rule.size() > 1;
        EXPECT_EQ(game._scatter, pushed ? 1 : 0);
        EXPECT_EQ(game._win, pushed ? 0 : 5);
    }
}

TEST_F(OutcomeTest, ThreeScattersDoubleTheWinButNotTheLinePays) {
    // Reels at 3, 5, 5: scatters on the lower row, triple bars on the upper row (line 2: 30).
    struct Case {
        const char* name;
        int scatterCount, playCount;
        Script script;
    };
    const std::vector<Case> cases = {
        {"drawn", 1, 0, {L(999), S(3), S(5), S(5), C(0), C(0), C(0)}},
        {"by the first-scatter rule", 0, 100, {L(999), S(0), S(0), S(0), C(0), C(0), C(0), C(50), F(1), F(1), F(1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Draw(c.script, c.scatterCount, c.playCount);
        EXPECT_EQ(game._reelIndex, (Stops{3, 5, 5}));
        EXPECT_EQ(game._scatter, 1);
        EXPECT_EQ(game._scatterPosition, (Stops{0, 0, 0}));
        EXPECT_EQ(game._winPayline[1], 30);
        EXPECT_EQ(game._win, 60);
        EXPECT_EQ(game._freeWin, 0);  // a paid spin
    }
}

// The cap's second draw: reels at 13 and 17 are wild stops and re-drawn at once, without a
// chance, to 18 and 0; reel 2 at 10 is kept: red sevens on the centre row, 100 × bet.
const Script kCapRedraw = {S(13), S(17), S(10), S(18), S(0)};

struct CapCase {
    const char* name;
    int bet, lines;
    Script first;  // the first outcome's draws
    bool redrawn;
    Stops stops;
    int win;
};

TEST_F(OutcomeTest, WinAboveFiveTimesTheTotalBetIsDrawnOnceMore) {
    // Reels at 4, 6, 8: (5, 5, 6) on line 1, 5 × bet. Reels at 10, 1, 14: (8, 0, 1) on line 1,
    // one cherry with a triple diamond, 6 × bet.
    const Script atCap = {L(999), S(4), S(6), S(8), C(0), C(0), C(0)};
    const Script aboveCap = {L(999), S(10), S(1), S(14), C(0), C(0), C(0)};
    const std::vector<CapCase> cases = {
        {"exactly 5 × total bet stands", 1, 1, atCap, false, {4, 6, 8}, 5},
        {"one above: drawn again, the second stands above the cap", 1, 1, Join({aboveCap, kCapRedraw}), true,
         {18, 0, 10}, 100},
        {"at bet 2: 10 stands", 2, 1, atCap, false, {4, 6, 8}, 10},
        {"at bet 2: 12 is drawn again", 2, 1, Join({aboveCap, kCapRedraw}), true, {18, 0, 10}, 200},
        {"a wild stop of the second draw re-drawn onto a wild stop stands", 1, 1,
         Join({aboveCap, {S(14), S(3), S(8), S(16)}}), true, {16, 3, 8}, 0},
    };
    for (const CapCase& c : cases) {
        SCOPED_TRACE(c.name);
        game._bet = c.bet;
        game._payline = c.lines;
        Draw(c.first);
        EXPECT_EQ(game._winCapRedrawn, c.redrawn);
        EXPECT_EQ(game._reelIndex, c.stops);
        EXPECT_EQ(game._win, c.win);
    }
}

TEST_F(OutcomeTest, FreeGameDoublesItsWinAndAddsItToTheSeries) {
    // Reels at 12, 16, 8: (6, 2, 6) on line 1, 40 at bet 1; reel 1 is at a wild stop and kept.
    struct Case {
        const char* name;
        int lines;
        Script script;
        bool redrawn;
        int win, linePay;
    };
    const Script first = {L(999), S(12), S(16), S(8), C(0), C(0), C(0)};
    const std::vector<Case> cases = {
        {"20 lines: 80 is within the cap of 100", 20, first, false, 80, 40},
        // 80 is above the cap of 15: drawn again (3, 5, 5: line 2 pays 30, three scatters),
        // doubled once more, kept.
        {"3 lines: drawn again", 3, Join({first, {S(3), S(5), S(5)}}), true, 60, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game._payline = c.lines;
        game._freeTotal = 12;
        game._freeLeft = 7;
        game._freeWin = 100;
        Draw(c.script);
        EXPECT_EQ(game._winCapRedrawn, c.redrawn);
        EXPECT_EQ(game._win, c.win);
        EXPECT_EQ(game._winPayline[c.redrawn ? 1 : 0], c.linePay);
        EXPECT_EQ(game._freeWin, 100 + c.win);
        EXPECT_EQ(game._freeLeft, 7);  // the settlement uses the game up, not the outcome step
    }
}

// Forwards to its own generator: a game driven through it must draw exactly as a game that
// uses its generator directly, or some draw bypassed the source.
class ForwardingDraws : public Game::DrawSource {
public:
    explicit ForwardingDraws(uint64_t seed) : _random(seed) {}
    int Draw(int a, int b) override { return _random.R(a, b); }

private:
    engine::Random _random;
};

TEST_F(OutcomeTest, SeededGeneratorGivesOneOutcomeAndEveryDrawGoesThroughTheSource) {
    engine::Random plainRandom(2024), bypassed(99);
    Game plain(plainRandom, clock), hooked(bypassed, clock);
    ForwardingDraws source(2024);
    hooked._drawSource = &source;
    for (Game* g : {&plain, &hooked}) {
        g->UseMachineTables();
        g->_bet = 2;
        g->_payline = 20;
        g->_credit = 40;  // low: streaks start often
    }
    int capped = 0, lucky = 0;
    for (int spin = 0; spin < 20000; ++spin) {
        plain.DrawOutcome(0, spin);  // the first-scatter rule in play from spin 13 on
        hooked.DrawOutcome(0, spin);
        ASSERT_EQ(plain._reelIndex, hooked._reelIndex) << "spin " << spin;
        ASSERT_EQ(plain._win, hooked._win) << "spin " << spin;
        ASSERT_EQ(plain._luckyTimer, hooked._luckyTimer) << "spin " << spin;
        capped += plain._winCapRedrawn;
        lucky += plain._luckyTimer > 0;
    }
    // The run went through the cap's second draw and through streaks.
    EXPECT_GT(capped, 0);
    EXPECT_GT(lucky, 0);
}

TEST_F(OutcomeTest, RunOutcomeStepReadsTheStoredCounters) {
    platform::MemorySettingsStore store;
    SecurityPlayerPrefs::SetStore(&store);
    struct Case {
        int scatterCount, playCount;
        Script rule;
        Stops stops;
    };
    const std::vector<Case> cases = {
        {0, 100, {C(0), F(0), F(0), F(0)}, {2, 4, 4}},
        {1, 100, {}, {1, 1, 1}},
        {0, 12, {}, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("stored ScatterCount " + std::to_string(c.scatterCount) + ", PlayCount " +
                     std::to_string(c.playCount));
        SecurityPlayerPrefs::SetInt("ScatterCount", c.scatterCount);
        SecurityPlayerPrefs::SetInt("PlayCount", c.playCount);
        ScriptedDraws source(Join({{L(999), S(1), S(1), S(1), C(0), C(0), C(0)}, c.rule}));
        game._drawSource = &source;
        game.RunOutcomeStep();
        game._drawSource = nullptr;
        EXPECT_EQ(source.Left(), 0u);
        EXPECT_EQ(game._reelIndex, c.stops);
    }
    SecurityPlayerPrefs::SetStore(nullptr);
}

// ---- state arithmetic of a spin ----------------------------------------------------------

TEST_F(OutcomeTest, PaidSpinTakesTheTotalBetAndClearsAnEndedSeries) {
    game._credit = int64_t(5'000'000'000);
    game._bet = 9;
    game._payline = 20;
    game._freeWin = 340;
    game._freeLeft = 3;
    game._playCount = 41;
    game._win = 55;
    game._scatter = 1;
    game.PayForSpin();
    EXPECT_EQ(game._credit, int64_t(5'000'000'000) - 180);
    EXPECT_EQ(game._freeWin, 0);
    EXPECT_EQ(game._freeLeft, 0);
    EXPECT_EQ(game._playCount, 42);
    EXPECT_EQ(game._win, 0);
    EXPECT_EQ(game._scatter, 0);
}

TEST_F(OutcomeTest, FreeGameCostsNothingEvenWithoutCredits) {
    game._credit = 0;
    game._freeTotal = 12;
    game._freeLeft = 4;
    game._freeWin = 90;
    game._win = 10;
    game.PayForSpin();
    EXPECT_EQ(game._credit, 0);
    EXPECT_EQ(game._freeLeft, 4);
    EXPECT_EQ(game._freeWin, 90);
    EXPECT_EQ(game._win, 0);
}

TEST_F(OutcomeTest, SettlementPaysTheWinAndUsesUpAFreeGame) {
    struct Case {
        int freeTotal, freeLeft, win;
        int64_t creditAfter;
        int freeLeftAfter;
    };
    const std::vector<Case> cases = {
        {0, 0, 25, 125, 0},   // paid spin: nothing to use up
        {12, 5, 30, 130, 4},
        {12, 1, 0, 100, 0},   // the last free game
        {12, 0, 8, 108, 0},   // never below 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.freeLeft) + " of " + std::to_string(c.freeTotal));
        game._credit = 100;
        game._freeTotal = c.freeTotal;
        game._freeLeft = c.freeLeft;
        game._win = c.win;
        game.SettleSpin();
        EXPECT_EQ(game._credit, c.creditAfter);
        EXPECT_EQ(game._freeLeft, c.freeLeftAfter);
        EXPECT_EQ(game._freeTotal, c.freeTotal);
    }
}

TEST_F(OutcomeTest, AwardAddsTwelveGamesUpToOneHundredInASeries) {
    struct Case {
        int total, left, added, totalAfter, leftAfter;
    };
    const std::vector<Case> cases = {
        {0, 0, 12, 12, 12},     // first award
        {12, 5, 12, 24, 17},    // during a series
        {90, 0, 10, 100, 10},
        {96, 3, 4, 100, 7},     // cut by the cap
        {100, 40, 0, 100, 40},  // a full series adds nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.left) + " of " + std::to_string(c.total));
        game._freeTotal = c.total;
        game._freeLeft = c.left;
        EXPECT_EQ(game.AwardFreeGames(), c.added);
        EXPECT_EQ(game._freeTotal, c.totalAfter);
        EXPECT_EQ(game._freeLeft, c.leftAfter);
    }
}

}  // namespace
