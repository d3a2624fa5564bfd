// The pay table, the evaluation of the lines in play and the scatter.
#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <vector>

#include "game/machine/Machine.h"

namespace {

using Symbols = std::array<int, 3>;
using Marks = std::array<int, 3>;

class WinEvaluationTest : public ::testing::Test {
protected:
    void SetUp() override {
        machine.SetBet(1);
        machine.SetLinesPlayed(Machine::PAYLINE_COUNT);
    }

    // Shows `s` on line `line` (1…20) and blanks in every other cell.
    void Place(int line, const Symbols& s) {
        Machine::Window window{};
        for (int r = 0; r < Machine::REEL_COUNT; ++r)
            window[size_t(r)][size_t(Machine::PAYLINE[size_t(line - 1)][size_t(r)])] = s[size_t(r)];
        machine.SetReelItems(window);
    }

    // Gives every line a result that no window of the real reels gives (three triple diamonds
    // on every line), so that an entry left alone can be told apart.
    void FillResults() {
        const int lines = machine.linesPlayed();
        machine.SetLinesPlayed(Machine::PAYLINE_COUNT);
        const Machine::Column wilds = {Machine::TRIPLE_DIAMOND, Machine::TRIPLE_DIAMOND, Machine::TRIPLE_DIAMOND};
        machine.SetReelItems({wilds, wilds, wilds});
        machine.GetWin();
        for (int type : machine.winType()) ASSERT_EQ(type, 1);
        machine.SetLinesPlayed(lines);
    }

    Machine machine;
};

struct LineCase {
    Symbols symbols;
    int line;  // 1…20
    int bet;
    int type;
    int pay;
    Marks marks;
};

std::ostream& operator<<(std::ostream& os, const LineCase& c) {
    return os << "(" << c.symbols[0] << ", " << c.symbols[1] << ", " << c.symbols[2] << ") on line " << c.line
              << " at bet " << c.bet;
}

const std::vector<LineCase> kPayTable = {
    // three triple diamonds: flat, the top award on line 20 only
    {{1, 1, 1}, 1, 9, 1, 10800, {1, 1, 1}},
    {{1, 1, 1}, 19, 9, 1, 10800, {1, 1, 1}},
    {{1, 1, 1}, 20, 9, 1, 100000, {1, 1, 1}},
    {{1, 1, 1}, 20, 8, 1, 80000, {1, 1, 1}},
    {{1, 1, 1}, 20, 1, 1, 10000, {1, 1, 1}},
    // three wilds: flat, no multiplier
    {{2, 2, 2}, 1, 1, 2, 1000, {1, 1, 1}},
    {{1, 2, 1}, 5, 3, 2, 3000, {1, 1, 1}},
    {{2, 1, 1}, 20, 9, 2, 9000, {1, 1, 1}},
    // sevens
    {{1, 2, 3}, 1, 1, 3, 600, {1, 1, 1}},
    {{3, 3, 3}, 2, 2, 3, 200, {1, 1, 1}},
    {{2, 3, 3}, 3, 1, 3, 200, {1, 1, 1}},
    {{4, 4, 4}, 4, 1, 4, 80, {1, 1, 1}},
    {{4, 1, 4}, 6, 2, 4, 480, {1, 1, 1}},
    {{1, 3, 4}, 7, 1, 5, 150, {1, 1, 1}},
    {{3, 4, 4}, 8, 1, 5, 50, {1, 1, 1}},
    // bars
    {{5, 5, 5}, 9, 1, 6, 30, {1, 1, 1}},
    {{5, 5, 2}, 10, 1, 6, 60, {1, 1, 1}},
    {{6, 6, 6}, 11, 1, 7, 20, {1, 1, 1}},
    {{6, 2, 6}, 12, 1, 7, 40, {1, 1, 1}},
    {{7, 7, 7}, 13, 4, 8, 40, {1, 1, 1}},
    {{7, 1, 2}, 14, 1, 8, 60, {1, 1, 1}},
    {{5, 6, 2}, 15, 1, 10, 10, {1, 1, 1}},
    {{5, 5, 6}, 16, 1, 10, 5, {1, 1, 1}},
    {{7, 6, 5}, 17, 4, 10, 20, {1, 1, 1}},
    // cherries: three (wilds stand in), two, one (wilds only multiply and are marked)
    {{8, 8, 8}, 18, 1, 9, 10, {1, 1, 1}},
    {{1, 8, 8}, 19, 1, 9, 30, {1, 1, 1}},
    {{8, 1, 2}, 1, 1, 9, 60, {1, 1, 1}},
    {{8, 8, 9}, 2, 1, 11, 5, {1, 1, 0}},
    {{8, 0, 8}, 3, 3, 11, 15, {1, 0, 1}},
    {{0, 0, 8}, 4, 1, 12, 2, {0, 0, 1}},
    {{3, 3, 8}, 5, 1, 12, 2, {0, 0, 1}},
    {{0, 2, 8}, 6, 1, 12, 4, {0, 1, 1}},
    {{8, 0, 2}, 7, 1, 12, 4, {1, 0, 1}},
    {{1, 0, 8}, 8, 1, 12, 6, {1, 0, 1}},
    {{1, 0, 8}, 20, 9, 12, 54, {1, 0, 1}},
    // no win: scatters, blanks, wilds with a blank, mixed families
    {{9, 9, 9}, 1, 1, 0, 0, {0, 0, 0}},
    {{0, 0, 0}, 2, 1, 0, 0, {0, 0, 0}},
    {{1, 1, 0}, 3, 9, 0, 0, {0, 0, 0}},
    {{1, 2, 9}, 4, 1, 0, 0, {0, 0, 0}},
    {{3, 4, 5}, 5, 1, 0, 0, {0, 0, 0}},
    {{3, 3, 7}, 6, 1, 0, 0, {0, 0, 0}},
};

TEST_F(WinEvaluationTest, EachLinePaysByTheTable) {
    for (const LineCase& c : kPayTable) {
        SCOPED_TRACE(::testing::PrintToString(c));
        FillResults();
        Place(c.line, c.symbols);
        machine.SetBet(c.bet);
        machine.SetLinesPlayed(Machine::PAYLINE_COUNT);
        machine.GetWin();
        const size_t i = size_t(c.line - 1);
        EXPECT_EQ(machine.winType()[i], c.type);
        EXPECT_EQ(machine.winPayline()[i], c.pay);
        EXPECT_EQ(machine.winPosition()[i], c.marks);
        // The total is the sum of every line in play (other lines may cross a cherry).
        EXPECT_EQ(machine.win(), std::accumulate(machine.winPayline().begin(), machine.winPayline().end(), 0));
        // The pay table's evaluation of the line alone agrees.
        const Machine::LineWin alone = Machine::EvaluateLine(c.symbols, c.line, c.bet);
        EXPECT_EQ(alone.type, c.type);
        EXPECT_EQ(alone.pay, c.pay);
        EXPECT_EQ(alone.marks, c.marks);
    }
}

TEST_F(WinEvaluationTest, LineTwentyIsEvaluatedOnlyWithTwentyLines) {
    Place(20, {1, 1, 1});
    machine.SetBet(8);
    machine.SetLinesPlayed(20);
    machine.GetWin();
    EXPECT_EQ(machine.win(), 80000);
    EXPECT_EQ(machine.winType()[19], 1);

    // With 19 lines the top award of the last spin stays in line 20's entries, untouched and
    // unpaid, whatever the bet now.
    machine.SetBet(9);
    machine.SetLinesPlayed(19);
    machine.GetWin();
    EXPECT_EQ(machine.win(), 0);  // the other lines see two triple diamonds and a blank at most
    EXPECT_EQ(machine.winType()[19], 1);
    EXPECT_EQ(machine.winPayline()[19], 80000);
}

TEST_F(WinEvaluationTest, LinesBeyondThoseInPlayKeepTheirResults) {
    // A window that pays on many lines: the reels at 10, 1, 14 show cherries, sevens and a wild.
    machine.SetReelIndex({10, 1, 14});
    machine.GetItems();
    machine.SetLinesPlayed(20);
    machine.GetWin();
    const auto allTypes = machine.winType();
    const auto allPays = machine.winPayline();
    const auto allMarks = machine.winPosition();
    ASSERT_GT(machine.win(), 0);

    for (int lines : {1, 5, 19}) {
        SCOPED_TRACE(lines);
        FillResults();
        const auto filledTypes = machine.winType();
        const auto filledPays = machine.winPayline();
        const auto filledMarks = machine.winPosition();
        machine.GetItems();  // the reels' window again
        machine.SetLinesPlayed(lines);
        machine.GetWin();
        int sum = 0;
        for (size_t i = 0; i < size_t(Machine::PAYLINE_COUNT); ++i) {
            if (i < size_t(lines)) {
                EXPECT_EQ(machine.winType()[i], allTypes[i]) << "line " << i + 1;
                EXPECT_EQ(machine.winPayline()[i], allPays[i]) << "line " << i + 1;
                EXPECT_EQ(machine.winPosition()[i], allMarks[i]) << "line " << i + 1;
                sum += machine.winPayline()[i];
            } else {
                EXPECT_EQ(machine.winType()[i], filledTypes[i]) << "line " << i + 1;
                EXPECT_EQ(machine.winPayline()[i], filledPays[i]) << "line " << i + 1;
                EXPECT_EQ(machine.winPosition()[i], filledMarks[i]) << "line " << i + 1;
                EXPECT_NE(allTypes[i], filledTypes[i]) << "line " << i + 1 << ": the fill tells nothing apart";
            }
        }
        EXPECT_EQ(machine.win(), sum);
    }
}

struct ScatterCase {
    const char* name;
    std::array<int, 3> scatterRow;  // per reel, -1 = no scatter on that reel
    bool found;
};

TEST_F(WinEvaluationTest, ScatterIsLookedForOnEveryReelInEveryRow) {
    const std::vector<ScatterCase> cases = {
        {"one per reel, all rows", {0, 1, 2}, true},
        {"upper row", {2, 2, 2}, true},
        {"centre row", {1, 1, 1}, true},
        {"reels 0 and 2 only", {1, -1, 0}, false},
        {"reel 1 missing the third", {0, 1, -1}, false},
        {"none", {-1, -1, -1}, false},
    };
    // Each reel's window with a scatter on the given row (none for −1).
    auto window = [](const std::array<int, 3>& scatterRow) {
        Machine::Window w;
        for (int r = 0; r < 3; ++r) {
            w[size_t(r)] = {Machine::CHERRY, Machine::RED_SEVEN, Machine::TRIPLE_DIAMOND};
            if (scatterRow[size_t(r)] >= 0) w[size_t(r)][size_t(scatterRow[size_t(r)])] = Machine::SCATTER;
        }
        return w;
    };
    const std::array<int, 3> earlier = {2, 0, 1};
    for (const ScatterCase& c : cases) {
        SCOPED_TRACE(c.name);
        machine.SetReelItems(window(earlier));  // an earlier outcome that showed them
        ASSERT_TRUE(machine.GetScatter());
        machine.SetReelItems(window(c.scatterRow));
        EXPECT_EQ(machine.GetScatter(), c.found);
        EXPECT_EQ(machine.scatter(), c.found ? 1 : 0);
        EXPECT_EQ(machine.scatterPosition(), c.found ? c.scatterRow : earlier);
    }
}

TEST_F(WinEvaluationTest, ScattersOnALinePayNothingThereYetAreFound) {
    Place(1, {9, 9, 9});
    machine.GetWin();
    EXPECT_EQ(machine.win(), 0);
    EXPECT_TRUE(machine.GetScatter());
    EXPECT_EQ(machine.scatterPosition(), (std::array<int, 3>{1, 1, 1}));
}

}  // namespace
