#pragma once
// The machine's math, measured with its own rules (Machine::DrawOutcome, GetWin, PayForSpin,
// SettleSpin, AwardFreeGames): exact figures by enumerating every outcome, and a seeded
// simulation of paid spins with the free games they trigger. The math tool vortalux-sim is the
// command line over these two; the pay table, the tests and the benchmarks call them too.
#include <array>
#include <cstdint>
#include <string>

#include "game/machine/Machine.h"

namespace mathmodel {

// Settings::threshold for the game's own lucky-streak rule instead of a fixed threshold.
constexpr int AUTO_THRESHOLD = -1;
constexpr int WIN_TYPES = Machine::WIN_TYPES;  // win types 0…12

struct Settings {
    int bet = 1;                            // 1 … MAXBET
    int lines = Machine::PAYLINE_COUNT;        // 1 … 20
    // Machine::NORMAL_THRESHOLD or Machine::LUCKY_THRESHOLD held fixed for every spin (the
    // balance then plays no part), or AUTO_THRESHOLD: the lucky-streak rule with the balance set
    // to `credit` before each paid spin (free games then carry that balance plus their wins, as
    // in the game).
    int threshold = Machine::NORMAL_THRESHOLD;
    int64_t credit = Machine::CREDITS;
    // The first-scatter rule of a new player: counts settled spins and awards from zero
    // (one new player per chunk of CHUNK_SPINS). Off otherwise, as for a player who has had free games.
    bool newPlayer = false;
};

struct Figures {
    bool exact = false;
    Settings settings;
    // Per credit staked on paid spins, counting the wins of the free games they trigger.
    double rtp = 0;
    // The paid spin's own win per credit staked.
    double baseReturn = 0;
    // Shares of paid spins: final win above 0, final outcome with three scatters, first
    // outcome above the win cap (drawn again).
    double hitFrequency = 0;
    double scatterFrequency = 0;
    double capRedrawFrequency = 0;
    // Free games played per series (a series starts with the 12 games a paid spin awards
    // and grows by its retriggers), mean win of one free game, and its share of retriggers.
    double freeGamesPerSeries = 0;
    double freeGameWin = 0;
    double freeGameScatterFrequency = 0;
    // Shares of the lines evaluated in the final outcomes of paid spins, per win type.
    std::array<double, WIN_TYPES> winTypes{};

    // Simulation only.
    uint64_t spins = 0;
    uint64_t series = 0;
    uint64_t seed = 0;
    int threads = 0;
    double standardError = 0;  // of rtp
};

// Empty when the settings can be computed (exact) or simulated; otherwise why not.
std::string CheckSettings(const Settings& settings, bool exact);

// Exact figures for a fixed threshold (no sampling). Requires CheckSettings(settings, true)
// to be empty; returns zero figures otherwise.
Figures ComputeExact(const Settings& settings);

// Paid spins are played in chunks of CHUNK_SPINS (the last one may be shorter), each with
// every free game it triggers, on a machine and a generator of its own: chunk k uses the generator
// seeded with `seed` and jumped k times. The T threads take the chunks in turn (thread t the
// chunks t, t + T, t + 2T, …) and share nothing that changes; the figures depend only on the
// settings, spins and seed, never on the thread count.
// A new player (Settings::newPlayer) is one per chunk.
constexpr uint64_t CHUNK_SPINS = uint64_t(1) << 16;

// How the simulated spins are evaluated: by looking the drawn stops up in a table made once
// through Machine::EvaluateOutcome (the fast way, the default), or by evaluating every spin as
// the game does. Both give the same figures.
enum class Evaluation { TABLE, EVERY_SPIN };

// Requires CheckSettings(settings, false) to be empty, spins > 0, threads > 0; returns zero
// figures otherwise.
Figures Simulate(const Settings& settings, uint64_t spins, uint64_t seed, int threads,
                 Evaluation evaluation = Evaluation::TABLE);

// The machine's exact long-run return (share of the credits played) at bet × lines, for the
// normal wild re-draw or the one of the wild mode (a lucky streak): the pay table's figure.
double LongRunReturn(int bet, int lines, bool luckyStreak);

}  // namespace mathmodel
