// The pay table, the evaluation of the lines in play and the scatter.
#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <vector>

#include "engine/Random.h"
#include "game/Game.h"
#include "platform/clock/Clock.h"

namespace {

using Symbols = std::array<int, 3>;
using Marks = std::array<int, 3>;

class WinEvaluationTest : public ::testing::Test {
protected:
    void SetUp() override {
        game.UseMachineTables();
        game._bet = 1;
        game._payline = Game::PAYLINE_COUNT;
    }

    // Shows `s` on line `line` (1…20) and blanks in every other cell.
    void Place(int line, const Symbols& s) {
        game._reelItem = {};
        for (int r = 0; r < Game::REEL_COUNT; ++r) game._reelItem[r][game.PAYLINE[line - 1][r]] = s[r];
    }

    // Marks every per-line result so that an entry left alone can be told apart.
    void FillResults(int value) {
        for (auto& p : game._winPosition) p.fill(value);
        game._winType.fill(value);
        game._winPayline.fill(value);
    }

    engine::Random random{7};
    platform::FakeClock clock{platform::TimePoint{}};
    Game game{random, clock};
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
        Place(c.line, c.symbols);
        game._bet = c.bet;
        game._payline = Game::PAYLINE_COUNT;
        FillResults(-1);
        game.GetWin();
        const size_t i = size_t(c.line - 1);
        EXPECT_EQ(game._winType[i], c.type);
        EXPECT_EQ(game._winPayline[i], c.pay);
        EXPECT_EQ(game._winPosition[i], c.marks);
        // The total is the sum of every line in play (other lines may cross a cherry).
        EXPECT_EQ(game._win, std::accumulate(game._winPayline.begin(), game._winPayline.end(), 0));
    }
}

TEST_F(WinEvaluationTest, LineTwentyIsEvaluatedOnlyWithTwentyLines) {
    Place(20, {1, 1, 1});
    game._bet = 8;
    game._payline = 20;
    game.GetWin();
    EXPECT_EQ(game._win, 80000);
    EXPECT_EQ(game._winType[19], 1);

    // With 19 lines the top award of the last spin stays in line 20's entries, untouched and
    // unpaid, whatever the bet now.
    game._bet = 9;
    game._payline = 19;
    game.GetWin();
    EXPECT_EQ(game._win, 0);  // the other lines see two triple diamonds and a blank at most
    EXPECT_EQ(game._winType[19], 1);
    EXPECT_EQ(game._winPayline[19], 80000);
}

TEST_F(WinEvaluationTest, LinesBeyondThoseInPlayKeepTheirResults) {
    // A window that pays on many lines: the reels at 10, 1, 14 show cherries, sevens and a wild.
    game._reelIndex = {10, 1, 14};
    game.GetItems();
    game._payline = 20;
    game.GetWin();
    const auto allTypes = game._winType;
    const auto allPays = game._winPayline;
    const auto allMarks = game._winPosition;
    ASSERT_GT(game._win, 0);

    for (int lines : {1, 5, 19}) {
        SCOPED_TRACE(lines);
        FillResults(-7);
        game._payline = lines;
        game.GetWin();
        int sum = 0;
        for (size_t i = 0; i < size_t(Game::PAYLINE_COUNT); ++i) {
            if (i < size_t(lines)) {
                EXPECT_EQ(game._winType[i], allTypes[i]) << "line " << i + 1;
                EXPECT_EQ(game._winPayline[i], allPays[i]) << "line " << i + 1;
                EXPECT_EQ(game._winPosition[i], allMarks[i]) << "line " << i + 1;
                sum += game._winPayline[i];
            } else {
                EXPECT_EQ(game._winType[i], -7) << "line " << i + 1;
                EXPECT_EQ(game._winPayline[i], -7) << "line " << i + 1;
                EXPECT_EQ(game._winPosition[i], (Marks{-7, -7, -7})) << "line " << i + 1;
            }
        }
        EXPECT_EQ(game._win, sum);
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
    const std::array<int, 3> earlier = {2, 0, 1};
    for (const ScatterCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (int r = 0; r < 3; ++r) game._reelItem[r] = {Game::CHERRY, Game::RED_SEVEN, Game::TRIPLE_DIAMOND};
        for (int r = 0; r < 3; ++r)
            if (c.scatterRow[r] >= 0) game._reelItem[r][c.scatterRow[r]] = Game::SCATTER;
        game._scatterPosition = earlier;
        game._scatter = 1;
        EXPECT_EQ(game.GetScatter(), c.found);
        EXPECT_EQ(game._scatter, c.found ? 1 : 0);
        EXPECT_EQ(game._scatterPosition, c.found ? c.scatterRow : earlier);
    }
}

TEST_F(WinEvaluationTest, ScattersOnALinePayNothingThereYetAreFound) {
    Place(1, {9, 9, 9});
    game.GetWin();
    EXPECT_EQ(game._win, 0);
    EXPECT_TRUE(game.GetScatter());
    EXPECT_EQ(game._scatterPosition, (std::array<int, 3>{1, 1, 1}));
}

}  // namespace
