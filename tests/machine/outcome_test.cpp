// The outcome step with scripted draws: which draws it asks for, in which order and ranges,
// and what it makes of them; and the state arithmetic of a spin.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "game/machine/Machine.h"
#include "game/machine/Random.h"

namespace {

// One expected draw: the range asked for and the value handed back.
struct Step {
    int a, b, value;
};
Step S(int stop) { return {0, Machine::REEL_LENGTH, stop}; }  // a stop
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
class ScriptedDraws : public Machine::DrawSource {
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

// A machine at bet 1 on 20 lines with 10000 credits, no free games and no streak.
Machine Fresh() {
    Machine m{machine::Random(11)};
    m.SetBet(1);
    m.SetLinesPlayed(Machine::PAYLINE_COUNT);
    m.SetCredit(10000);  // at 5000 and more a streak starts with chance 3 in 1000
    m.SetFreeGames(0, 0);
    return m;
}

class OutcomeTest : public ::testing::Test {
protected:
    // Runs one outcome step on `script` and checks that every scripted draw was asked for.
    void Draw(Script script, int scatterCount = 1, int playCount = 0) {
        ScriptedDraws source(std::move(script));
        machine.SetDrawSource(&source);
        machine.DrawOutcome(scatterCount, playCount);
        machine.SetDrawSource(nullptr);
        EXPECT_EQ(source.Left(), 0u) << "scripted draws not asked for";
    }

    // One outcome step that starts a lucky streak of `length` spins on losing stops: the
    // machine then has length − 1 lucky spins to come.
    void StartStreak(int length) {
        Draw({L(0), K(length), S(0), S(0), S(0), C(0), C(0), C(0)});
        ASSERT_EQ(machine.luckyTimer(), length - 1);
        ASSERT_EQ(machine.win(), 0);
    }

    Machine machine = Fresh();
};

using Stops = std::array<int, 3>;

// Reels at 14, 3, 8: a triple diamond on reel 0 (a wild stop) paying 60 at bet 1 on line 7;
// with reel 0 re-drawn to 10 the window pays 14. Reels 1 and 2 are not at wild stops.
const Script kWildOnReel0 = {S(14), S(3), S(8)};

TEST(InView, AStripShowsTheStopAndItsNeighboursAroundItsEnds) {
    Machine::Strip strip{};
    for (int k = 0; k < Machine::REEL_LENGTH; ++k) strip[size_t(k)] = 100 + k;
    EXPECT_EQ(Machine::InView(strip, 0), (Stops{121, 100, 101}));   // lower row wraps to the last entry
    EXPECT_EQ(Machine::InView(strip, 21), (Stops{120, 121, 100}));  // upper row wraps to the first
    EXPECT_EQ(Machine::InView(strip, 7), (Stops{106, 107, 108}));
}

TEST_F(OutcomeTest, GetItemsShowsEachReelsStripAroundItsStop) {
    machine.SetReelIndex({0, 21, 7});
    machine.GetItems();
    for (int r = 0; r < Machine::REEL_COUNT; ++r)
        EXPECT_EQ(machine.reelItem()[size_t(r)], Machine::InView(Machine::REEL[size_t(r)], machine.reelIndex()[size_t(r)]))
            << "reel " << r;
    // Reel 0 at 0: the last entry (a blank) below the single bar; reel 1 at 21: the red seven
    // of index 0 above the blank; reel 2 at 7: a blank between a triple and a double bar.
    EXPECT_EQ(machine.reelItem()[0], (Stops{0, Machine::SINGLE_BAR, 0}));
    EXPECT_EQ(machine.reelItem()[1], (Stops{Machine::TRIPLE_BAR, 0, Machine::RED_SEVEN}));
    EXPECT_EQ(machine.reelItem()[2], (Stops{Machine::TRIPLE_BAR, 0, Machine::DOUBLE_BAR}));
}

struct ThresholdCase {
    const char* name;
    int streak;  // the length of a streak started by the spin before, 0 for none
    int heldThreshold;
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
        {"lucky spin, 65 keeps", 7, -1, Join({kWildOnReel0, {C(65), C(0), C(0)}}), {14, 3, 8}, 5, 60},
        {"lucky spin, 66 re-draws", 7, -1, Join({kWildOnReel0, {C(66), S(10), C(0), C(0)}}), {10, 3, 8}, 5, 14},
        {"stops 13 and 17 are wild stops, 12 and 18 are not", 0, -1,
         {L(999), S(12), S(17), S(13), C(99), C(99), S(16), C(99), S(8)}, {12, 16, 8}, 0, 40},
        {"stop 18 is not a wild stop", 0, -1, {L(999), S(18), S(0), S(10), C(99), C(99), C(99)}, {18, 0, 10}, 0, 100},
        {"threshold held at 65: no streak draws", 0, 65, Join({kWildOnReel0, {C(65), C(0), C(0)}}), {14, 3, 8}, 0, 60},
        {"threshold held at 35", 7, 35, Join({kWildOnReel0, {C(36), S(10), C(0), C(0)}}), {10, 3, 8}, 6, 14},
    };
    for (const ThresholdCase& c : cases) {
        SCOPED_TRACE(c.name);
        machine = Fresh();
        if (c.streak) StartStreak(c.streak);
        machine.HoldThreshold(c.heldThreshold);
        Draw(c.script);
        EXPECT_EQ(machine.reelIndex(), c.stops);
        EXPECT_EQ(machine.luckyTimer(), c.luckyTimerAfter);
        EXPECT_EQ(machine.win(), c.win);
        EXPECT_FALSE(machine.winCapRedrawn());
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
        machine = Fresh();
        machine.SetCredit(c.credit);
        machine.SetBet(c.bet);
        const Script reDraw = c.lucky ? Script{} : Script{S(10)};
        Draw(Join({c.streakDraws, kWildOnReel0, {C(65)}, reDraw, {C(0), C(0)}}));
        EXPECT_EQ(machine.reelIndex()[0], c.lucky ? 14 : 10);
        EXPECT_EQ(machine.luckyTimer(), c.luckyTimerAfter);
        EXPECT_EQ(machine.credit(), c.credit);  // the outcome step pays nothing
    }
}

TEST_F(OutcomeTest, StreakCoversItsFirstSpinAndTheNextSixToTen) {
    for (int length : {7, 11}) {
        SCOPED_TRACE("length " + std::to_string(length));
        machine = Fresh();
        int lucky = 0;
        for (int spin = 0; spin <= length; ++spin) {
            const bool first = spin == 0, after = spin == length;
            // Only a spin without a running streak draws its chance.
            const Script streak = first ? Script{L(2), K(length)} : after ? Script{L(999)} : Script{};
            // The chance 65 tells a lucky spin (kept) from an ordinary one (re-drawn).
            const Script reDraw = after ? Script{S(10)} : Script{};
            Draw(Join({streak, kWildOnReel0, {C(65)}, reDraw, {C(0), C(0)}}));
            if (machine.reelIndex()[0] == 14) ++lucky;
            EXPECT_EQ(machine.luckyTimer(), after ? 0 : length - 1 - spin);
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
        EXPECT_EQ(machine.reelIndex(), c.stops);
        const bool pushed = c.rule.size() > 1;
        EXPECT_EQ(machine.scatter(), pushed ? 1 : 0);
        EXPECT_EQ(machine.win(), pushed ? 0 : 5);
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
        EXPECT_EQ(machine.reelIndex(), (Stops{3, 5, 5}));
        EXPECT_EQ(machine.scatter(), 1);
        EXPECT_EQ(machine.scatterPosition(), (Stops{0, 0, 0}));
        EXPECT_EQ(machine.winPayline()[1], 30);
        EXPECT_EQ(machine.win(), 60);
        EXPECT_EQ(machine.freeWin(), 0);  // a paid spin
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
        machine.SetBet(c.bet);
        machine.SetLinesPlayed(c.lines);
        Draw(c.first);
        EXPECT_EQ(machine.winCapRedrawn(), c.redrawn);
        EXPECT_EQ(machine.reelIndex(), c.stops);
        EXPECT_EQ(machine.win(), c.win);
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
        machine.SetLinesPlayed(c.lines);
        machine.SetFreeGames(7, 12);
        machine.SetFreeWin(100);
        Draw(c.script);
        EXPECT_EQ(machine.winCapRedrawn(), c.redrawn);
        EXPECT_EQ(machine.win(), c.win);
        EXPECT_EQ(machine.winPayline()[c.redrawn ? 1 : 0], c.linePay);
        EXPECT_EQ(machine.freeWin(), 100 + c.win);
        EXPECT_EQ(machine.freeLeft(), 7);  // the settlement uses the game up, not the outcome step
    }
}

// Forwards to its own generator: a machine driven through it must draw exactly as a machine
// that uses its generator directly, or some draw bypassed the source.
class ForwardingDraws : public Machine::DrawSource {
public:
    explicit ForwardingDraws(uint64_t seed) : _random(seed) {}
    int Draw(int a, int b) override { return _random.R(a, b); }

private:
    machine::Random _random;
};

TEST_F(OutcomeTest, SeededGeneratorGivesOneOutcomeAndEveryDrawGoesThroughTheSource) {
    Machine plain{machine::Random(2024)}, hooked{machine::Random(99)};
    ForwardingDraws source(2024);
    hooked.SetDrawSource(&source);
    for (Machine* m : {&plain, &hooked}) {
        m->SetBet(2);
        m->SetLinesPlayed(20);
        m->SetCredit(40);  // low: streaks start often
    }
    int capped = 0, lucky = 0;
    for (int spin = 0; spin < 20000; ++spin) {
        plain.DrawOutcome(0, spin);  // the first-scatter rule in play from spin 13 on
        hooked.DrawOutcome(0, spin);
        ASSERT_EQ(plain.reelIndex(), hooked.reelIndex()) << "spin " << spin;
        ASSERT_EQ(plain.win(), hooked.win()) << "spin " << spin;
        ASSERT_EQ(plain.luckyTimer(), hooked.luckyTimer()) << "spin " << spin;
        capped += plain.winCapRedrawn();
        lucky += plain.luckyTimer() > 0;
    }
    // The run went through the cap's second draw and through streaks.
    EXPECT_GT(capped, 0);
    EXPECT_GT(lucky, 0);
}

// ---- state arithmetic of a spin ----------------------------------------------------------

TEST_F(OutcomeTest, PaidSpinTakesTheTotalBetAndClearsAnEndedSeries) {
    machine.SetCredit(int64_t(5'000'000'000));
    machine.SetBet(9);
    machine.SetLinesPlayed(20);
    machine.SetFreeWin(340);
    machine.SetFreeGames(3, 12);
    machine.EndFreeGames();  // a series ended with games left
    machine.SetPlayCount(41);
    machine.SetReelIndex({3, 5, 5});  // three scatters and triple bars: a win to clear
    machine.EvaluateOutcome();
    ASSERT_EQ(machine.win(), 540);
    ASSERT_EQ(machine.scatter(), 1);
    EXPECT_TRUE(machine.PayForSpin());
    EXPECT_EQ(machine.credit(), int64_t(5'000'000'000) - 180);
    EXPECT_EQ(machine.freeWin(), 0);
    EXPECT_EQ(machine.freeLeft(), 0);
    EXPECT_EQ(machine.playCount(), 42);
    EXPECT_EQ(machine.win(), 0);
    EXPECT_EQ(machine.scatter(), 0);
}

TEST_F(OutcomeTest, FreeGameCostsNothingEvenWithoutCredits) {
    machine.SetCredit(0);
    machine.SetFreeGames(4, 12);
    machine.SetFreeWin(90);
    machine.SetReelIndex({14, 3, 8});
    machine.EvaluateOutcome();
    ASSERT_GT(machine.win(), 0);
    EXPECT_TRUE(machine.CanPaySpin());
    EXPECT_TRUE(machine.PayForSpin());
    EXPECT_EQ(machine.credit(), 0);
    EXPECT_EQ(machine.freeLeft(), 4);
    EXPECT_EQ(machine.freeWin(), 90);
    EXPECT_EQ(machine.win(), 0);
}

TEST_F(OutcomeTest, APaidSpinTheBalanceCannotPayChangesNothing) {
    struct Case {
        int64_t credit;
        int bet, lines;
        bool pays;
    };
    const std::vector<Case> cases = {
        {59, 3, 20, false},  // cost 60
        {60, 3, 20, true},
        {0, 1, 1, false},
        {1, 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.credit) + " credits at " + std::to_string(c.bet) + " × " + std::to_string(c.lines));
        machine = Fresh();
        machine.SetCredit(c.credit);
        machine.SetBet(c.bet);
        machine.SetLinesPlayed(c.lines);
        machine.SetPlayCount(7);
        EXPECT_EQ(machine.CanPaySpin(), c.pays);
        EXPECT_EQ(machine.PayForSpin(), c.pays);
        EXPECT_EQ(machine.credit(), c.pays ? c.credit - c.bet * c.lines : c.credit);
        EXPECT_EQ(machine.playCount(), c.pays ? 8 : 7);
    }
}

TEST_F(OutcomeTest, SettlementPaysTheWinAndUsesUpAFreeGame) {
    // Reels at 14, 3, 8 win 60 at bet 1 on 20 lines, at 10, 3, 8 they win 14; 0, 0, 0 win nothing.
    struct Case {
        int freeTotal, freeLeft;
        Stops stops;
        int win;  // doubled in a free game
        int freeLeftAfter;
    };
    const std::vector<Case> cases = {
        {0, 0, {14, 3, 8}, 60, 0},   // paid spin: nothing to use up
        {12, 5, {10, 3, 8}, 28, 4},
        {12, 1, {0, 0, 0}, 0, 0},    // the last free game
        {12, 0, {14, 3, 8}, 120, 0},  // never below 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.freeLeft) + " of " + std::to_string(c.freeTotal));
        machine.SetCredit(100);
        machine.SetFreeGames(c.freeLeft, c.freeTotal);
        machine.SetReelIndex(c.stops);
        machine.EvaluateOutcome();
        ASSERT_EQ(machine.win(), c.win);
        machine.SettleSpin();
        EXPECT_EQ(machine.credit(), 100 + c.win);
        EXPECT_EQ(machine.freeLeft(), c.freeLeftAfter);
        EXPECT_EQ(machine.freeTotal(), c.freeTotal);
    }
}

TEST_F(OutcomeTest, TheBalanceStaysWithinItsLimitAfterEveryChange) {
    constexpr int64_t LIMIT = Machine::CREDIT_LIMIT;
    // A win at the limit, or just below it, pays up to the limit and no further.
    struct SettleCase {
        int64_t credit;
        int64_t after;
    };
    machine.SetReelIndex({14, 3, 8});
    machine.EvaluateOutcome();
    ASSERT_EQ(machine.win(), 60);
    for (const SettleCase& c : {SettleCase{LIMIT, LIMIT}, SettleCase{LIMIT - 59, LIMIT}, SettleCase{LIMIT - 60, LIMIT},
                                SettleCase{LIMIT - 61, LIMIT - 1}}) {
        SCOPED_TRACE(LIMIT - c.credit);
        machine.SetCredit(c.credit);
        machine.SettleSpin();
        EXPECT_EQ(machine.credit(), c.after);
    }
    // A balance set or credited beyond either end is brought to it.
    struct Change {
        const char* what;
        int64_t credit, added, after;
    };
    const std::vector<Change> changes = {
        {"set above the limit", INT64_MAX, 0, LIMIT},
        {"set below 0", INT64_MIN, 0, 0},
        {"a gift at the limit", LIMIT, 150, LIMIT},
        {"the largest gift", 5, INT64_MAX, LIMIT},
        {"a gift within it", 1000, 500, 1500},
        {"taken beyond 0", 10, INT64_MIN, 0},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        machine.SetCredit(c.credit);
        machine.AddCredits(c.added);
        EXPECT_EQ(machine.credit(), c.after);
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
        machine.SetFreeGames(c.left, c.total);
        const Machine::FreeGames after = machine.FreeGamesAfterAward();
        EXPECT_EQ(machine.AwardFreeGames(), c.added);
        EXPECT_EQ(machine.freeTotal(), c.totalAfter);
        EXPECT_EQ(machine.freeLeft(), c.leftAfter);
        // What the settlement stores before the award is shown is the award itself.
        EXPECT_EQ(after.total, c.totalAfter);
        EXPECT_EQ(after.left, c.leftAfter);
    }
}

TEST_F(OutcomeTest, StateIsKeptWithinItsRanges) {
    struct Case {
        const char* what;
        int bet, lines, left, total, playCount;
        Stops stops;
        int betAfter, linesAfter, leftAfter, totalAfter, playCountAfter;
        Stops stopsAfter;
    };
    const std::vector<Case> cases = {
        {"within", 12, 7, 3, 12, 41, {0, 21, 7}, 12, 7, 3, 12, 41, {0, 21, 7}},
        {"below", 0, 0, -3, -5, -1, {-1, -9, 0}, 1, 1, 0, 0, 0, {0, 0, 0}},
        {"above", 101, 21, 20, 150, 0, {22, 40, 21}, Machine::BET_LIMIT, 20, 20, 100, 0, {21, 21, 21}},
        {"more left than the series holds", 3, 20, 20, 12, 0, {2, 4, 4}, 3, 20, 12, 12, 0, {2, 4, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        machine.SetBet(c.bet);
        machine.SetLinesPlayed(c.lines);
        machine.SetFreeGames(c.left, c.total);
        machine.SetPlayCount(c.playCount);
        machine.SetReelIndex(c.stops);
        EXPECT_EQ(machine.bet(), c.betAfter);
        EXPECT_EQ(machine.linesPlayed(), c.linesAfter);
        EXPECT_EQ(machine.freeLeft(), c.leftAfter);
        EXPECT_EQ(machine.freeTotal(), c.totalAfter);
        EXPECT_EQ(machine.playCount(), c.playCountAfter);
        EXPECT_EQ(machine.reelIndex(), c.stopsAfter);
    }
}

TEST_F(OutcomeTest, BetAndLinesStepUpAndWrapToOne) {
    machine.SetBet(8);
    machine.NextBet();
    EXPECT_EQ(machine.bet(), 9);
    machine.NextBet();
    EXPECT_EQ(machine.bet(), 1);
    machine.SetBet(12);  // a bet above MAXBET that a save holds wraps at the next press
    machine.NextBet();
    EXPECT_EQ(machine.bet(), 4);
    machine.SetLinesPlayed(19);
    machine.NextLinesPlayed();
    EXPECT_EQ(machine.linesPlayed(), 20);
    machine.NextLinesPlayed();
    EXPECT_EQ(machine.linesPlayed(), 1);
}

TEST(NewMachine, IsANewPlayersFirstScreen) {
    const Machine m;
    EXPECT_EQ(m.credit(), Machine::CREDITS);
    EXPECT_EQ(m.bet(), 3);
    EXPECT_EQ(m.linesPlayed(), 20);
    EXPECT_EQ(m.freeTotal(), 0);
    EXPECT_EQ(m.playCount(), 0);
    for (int r = 0; r < Machine::REEL_COUNT; ++r)
        EXPECT_EQ(Machine::REEL[size_t(r)][size_t(m.reelIndex()[size_t(r)])], Machine::SCATTER) << "reel " << r;
}

}  // namespace
