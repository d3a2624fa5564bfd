// The math model against itself (simulation against exact figures), with nothing but the
// machine's library.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "game/machine/MathModel.h"

namespace {

using mathmodel::Figures;
using mathmodel::Settings;

Settings Make(int bet, int lines, int threshold) {
    Settings s;
    s.bet = bet;
    s.lines = lines;
    s.threshold = threshold;
    return s;
}

std::string Describe(const Settings& s) {
    return "bet " + std::to_string(s.bet) + ", lines " + std::to_string(s.lines) + ", threshold " +
           std::to_string(s.threshold);
}

// Four standard errors of a share p estimated from n independent trials.
double Tolerance(double p, double n) { return 4 * std::sqrt(std::max(p * (1 - p), 1e-12) / n); }

TEST(MathModelTest, SimulationAgreesWithTheExactFigures) {
    const std::vector<Settings> cases = {
        Make(1, 20, 35), Make(1, 20, 65),  // the game's two thresholds at the smallest stake
        Make(9, 20, 35),                   // the top award of line 20 at the highest bet
        Make(1, 3, 65),                    // few lines: the cap re-draws much more often
    };
    constexpr uint64_t SPINS = 3'000'000;
    for (const Settings& s : cases) {
        SCOPED_TRACE(Describe(s));
        const Figures exact = mathmodel::ComputeExact(s);
        const Figures sim = mathmodel::Simulate(s, SPINS, 20240611, 4);
        ASSERT_EQ(sim.spins, SPINS);
        ASSERT_GT(sim.standardError, 0);
        EXPECT_NEAR(sim.rtp, exact.rtp, 4 * sim.standardError);
        EXPECT_NEAR(sim.hitFrequency, exact.hitFrequency, Tolerance(exact.hitFrequency, SPINS));
        EXPECT_NEAR(sim.scatterFrequency, exact.scatterFrequency, Tolerance(exact.scatterFrequency, SPINS));
        EXPECT_NEAR(sim.capRedrawFrequency, exact.capRedrawFrequency, Tolerance(exact.capRedrawFrequency, SPINS));
        // A series is 12 games and 12 more per retrigger; its spread is a few games.
        EXPECT_NEAR(sim.freeGamesPerSeries, exact.freeGamesPerSeries, 30.0 / std::sqrt(double(sim.series)));
        EXPECT_NEAR(sim.freeGameScatterFrequency, exact.freeGameScatterFrequency,
                    Tolerance(exact.freeGameScatterFrequency, sim.freeGamesPerSeries * double(sim.series)));
        double exactShares = 0, simShares = 0;
        for (size_t k = 0; k < exact.winTypes.size(); ++k) {
            // A spin's share of lines of one type lies in [0, 1]: its variance is at most p(1 - p).
            EXPECT_NEAR(sim.winTypes[k], exact.winTypes[k], Tolerance(exact.winTypes[k], SPINS)) << "win type " << k;
            exactShares += exact.winTypes[k];
            simShares += sim.winTypes[k];
        }
        EXPECT_NEAR(exactShares, 1.0, 1e-12);
        EXPECT_NEAR(simShares, 1.0, 1e-12);
        // The return splits into the paid spins' own wins and those of their free games.
        EXPECT_GT(exact.rtp, exact.baseReturn);
        EXPECT_NEAR(sim.baseReturn, exact.baseReturn, 4 * sim.standardError);
    }
}

TEST(MathModelTest, SimulationIsFixedBySeedAndThreadCount) {
    const Settings s = Make(2, 15, 35);
    const Figures a = mathmodel::Simulate(s, 100'003, 77, 3);
    const Figures b = mathmodel::Simulate(s, 100'003, 77, 3);
    EXPECT_EQ(a.spins, 100'003u);  // shares that do not divide evenly leave no spin out
    EXPECT_EQ(a.rtp, b.rtp);
    EXPECT_EQ(a.standardError, b.standardError);
    EXPECT_EQ(a.hitFrequency, b.hitFrequency);
    EXPECT_EQ(a.series, b.series);
    EXPECT_EQ(a.winTypes, b.winTypes);

    const Figures otherSeed = mathmodel::Simulate(s, 100'003, 78, 3);
    EXPECT_NE(a.rtp, otherSeed.rtp);
}

TEST(MathModelTest, ChunksPlayIndependentStreams) {
    // Chunk 0 of a run plays the seed's own stream: the first chunk of a run of two chunks is
    // the run of one chunk. Chunk 1 plays a stream of its own, so the second chunk differs.
    const Settings s = Make(1, 20, 65);
    constexpr uint64_t CHUNK = mathmodel::CHUNK_SPINS;
    const Figures one = mathmodel::Simulate(s, CHUNK, 31, 1);
    const Figures two = mathmodel::Simulate(s, 2 * CHUNK, 31, 1);
    const auto count = [](double share, uint64_t spins) { return std::llround(share * double(spins)); };
    const long long firstHits = count(one.hitFrequency, CHUNK);
    const long long bothHits = count(two.hitFrequency, 2 * CHUNK);
    const long long firstCaps = count(one.capRedrawFrequency, CHUNK);
    const long long bothCaps = count(two.capRedrawFrequency, 2 * CHUNK);
    EXPECT_TRUE(bothHits != 2 * firstHits || bothCaps != 2 * firstCaps)
        << "the second chunk replayed the first chunk's spins";
}

// Every figure of two runs, compared exactly.
void ExpectSameFigures(const Figures& a, const Figures& b) {
    EXPECT_EQ(a.spins, b.spins);
    EXPECT_EQ(a.series, b.series);
    EXPECT_EQ(a.rtp, b.rtp);
    EXPECT_EQ(a.baseReturn, b.baseReturn);
    EXPECT_EQ(a.hitFrequency, b.hitFrequency);
    EXPECT_EQ(a.scatterFrequency, b.scatterFrequency);
    EXPECT_EQ(a.capRedrawFrequency, b.capRedrawFrequency);
    EXPECT_EQ(a.freeGamesPerSeries, b.freeGamesPerSeries);
    EXPECT_EQ(a.freeGameWin, b.freeGameWin);
    EXPECT_EQ(a.freeGameScatterFrequency, b.freeGameScatterFrequency);
    EXPECT_EQ(a.winTypes, b.winTypes);
    EXPECT_EQ(a.standardError, b.standardError);
}

TEST(MathModelTest, FiguresDoNotDependOnTheThreadCount) {
    // Chunks that do not divide evenly among the threads, and a short last chunk.
    const Settings s = Make(3, 11, mathmodel::AUTO_THRESHOLD);
    const uint64_t spins = 5 * mathmodel::CHUNK_SPINS + 1234;
    const Figures one = mathmodel::Simulate(s, spins, 2024, 1);
    for (int threads : {2, 3, 7, 40}) {
        SCOPED_TRACE(threads);
        const Figures many = mathmodel::Simulate(s, spins, 2024, threads);
        EXPECT_EQ(many.threads, threads);
        ExpectSameFigures(one, many);
    }
}

TEST(MathModelTest, TableOfEveryStopTripleGivesTheFiguresOfEvaluatingEverySpin) {
    // The simulation looks each drawn outcome up in a table made once by the game's own
    // evaluation and tallies the lines from counts of final stop triples; evaluating every
    // spin as the game does must give the very same figures, over some three million spins.
    struct Case {
        Settings settings;
        uint64_t spins;
    };
    Settings held = Make(4, 7, mathmodel::AUTO_THRESHOLD);
    held.credit = 200;
    Settings poor = Make(2, 20, mathmodel::AUTO_THRESHOLD);
    poor.credit = 40;  // every paid spin lucky
    Settings fresh = Make(1, 9, 35);
    fresh.newPlayer = true;
    const std::vector<Case> cases = {
        {Make(1, 20, 35), 1'000'000}, {Make(9, 20, 65), 600'000}, {Make(5, 3, 35), 400'000},
        {Make(7, 1, 65), 300'000},    {held, 300'000},            {poor, 200'000},
        {fresh, 300'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Describe(c.settings));
        const Figures table = mathmodel::Simulate(c.settings, c.spins, 8675309, 4, mathmodel::Evaluation::TABLE);
        const Figures everySpin =
            mathmodel::Simulate(c.settings, c.spins, 8675309, 4, mathmodel::Evaluation::EVERY_SPIN);
        ASSERT_EQ(table.spins, c.spins);
        EXPECT_GT(table.series, 0u);
        ExpectSameFigures(table, everySpin);
    }
}

// Expected free games of a series started by one award, worked out forwards: the chance of
// each (games left, games in the series) before every free game, with 12 games per award and
// at most 100 in a series. An independent check of the model's solution.
double SeriesLengthForwards(double retrigger) {
    std::map<std::pair<int, int>, double> states = {{{12, 12}, 1.0}};
    double played = 0;
    while (!states.empty()) {
        std::map<std::pair<int, int>, double> next;
        for (const auto& [state, p] : states) {
            const auto [left, total] = state;
            played += p;
            const int grown = std::min(total + 12, 100);
            const int leftAfterRetrigger = left - 1 + grown - total;
            if (left - 1 > 0) next[{left - 1, total}] += p * (1 - retrigger);
            if (leftAfterRetrigger > 0) next[{leftAfterRetrigger, grown}] += p * retrigger;
        }
        states.swap(next);
    }
    return played;
}

TEST(MathModelTest, FreeGameSeriesIsSolvedExactly) {
    for (int threshold : {35, 65}) {
        SCOPED_TRACE(threshold);
        const Figures f = mathmodel::ComputeExact(Make(1, 20, threshold));
        ASSERT_GT(f.freeGameScatterFrequency, 0);
        EXPECT_NEAR(f.freeGamesPerSeries, SeriesLengthForwards(f.freeGameScatterFrequency), 1e-9);
        EXPECT_GT(f.freeGamesPerSeries, 12);
    }
}

TEST(MathModelTest, LuckyStreakAndNewPlayerRunThroughTheGameRules) {
    // A balance below 10 × bet after paying makes every paid spin lucky: the paid spins'
    // figures are those of threshold 65. (Free games carry their wins and may end a streak.)
    Settings low = Make(3, 20, mathmodel::AUTO_THRESHOLD);
    low.credit = 60;  // 0 after paying, below 30
    constexpr double SPINS = 2e6;
    const Figures lucky = mathmodel::ComputeExact(Make(3, 20, 65));
    const Figures normal = mathmodel::ComputeExact(Make(3, 20, 35));
    const Figures sim = mathmodel::Simulate(low, uint64_t(SPINS), 5, 4);
    EXPECT_NEAR(sim.capRedrawFrequency, lucky.capRedrawFrequency, Tolerance(lucky.capRedrawFrequency, SPINS));
    EXPECT_GT(std::abs(sim.capRedrawFrequency - normal.capRedrawFrequency),
              10 * Tolerance(normal.capRedrawFrequency, SPINS));
    EXPECT_NEAR(sim.hitFrequency, lucky.hitFrequency, Tolerance(lucky.hitFrequency, SPINS));

    // Held at 10000 the balance starts a streak in 3 of 1000 spins: mostly ordinary spins.
    Settings rich = low;
    rich.credit = 10000;
    const Figures held = mathmodel::Simulate(rich, uint64_t(SPINS), 5, 4);
    EXPECT_GT(held.capRedrawFrequency, normal.capRedrawFrequency);
    EXPECT_LT(held.capRedrawFrequency, (normal.capRedrawFrequency + lucky.capRedrawFrequency) / 2);

    // Each chunk plays one new player, who is shown three scatters within the first hundred
    // settled spins for certain; without the rule a player sees them once in some 250 spins.
    Settings fresh = Make(1, 20, 35);
    fresh.newPlayer = true;
    auto seriesOfPlayers = [&](const Settings& settings) {
        uint64_t series = 0;
        for (uint64_t player = 0; player < 64; ++player) series += mathmodel::Simulate(settings, 100, 9 + player, 1).series;
        return series;
    };
    const uint64_t players = seriesOfPlayers(fresh);
    EXPECT_GE(players, 64u);
    EXPECT_LT(players, 2 * 64u);  // once free games were awarded the rule is over
    fresh.newPlayer = false;
    EXPECT_LT(seriesOfPlayers(fresh), 64u);
}

TEST(MathModelTest, SettingsOutsideTheGameAreRefused) {
    struct Case {
        Settings settings;
        bool exact;
    };
    Settings newPlayer = Make(1, 20, 35);
    newPlayer.newPlayer = true;
    Settings poor = Make(2, 20, mathmodel::AUTO_THRESHOLD);
    poor.credit = 39;
    const std::vector<Case> cases = {
        {Make(0, 20, 35), false}, {Make(10, 20, 35), false}, {Make(1, 0, 35), false}, {Make(1, 21, 35), false},
        {Make(1, 20, 50), false}, {Make(1, 20, mathmodel::AUTO_THRESHOLD), true}, {newPlayer, true},
        {poor, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Describe(c.settings));
        EXPECT_FALSE(mathmodel::CheckSettings(c.settings, c.exact).empty());
    }
    EXPECT_TRUE(mathmodel::CheckSettings(Make(9, 1, 65), true).empty());
}

}  // namespace
