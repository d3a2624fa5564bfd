#include "game/machine/MathModel.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "game/machine/Random.h"

namespace mathmodel {

namespace {

constexpr int STOPS = Machine::REEL_LENGTH;
constexpr int OUTCOMES = STOPS * STOPS * STOPS;

// A machine at the settings' bet, lines, balance and threshold, drawing from random.
Machine Configured(const Settings& s, const machine::Random& random = machine::Random()) {
    Machine m(random);
    m.SetBet(s.bet);
    m.SetLinesPlayed(s.lines);
    m.SetCredit(s.credit);
    m.SetFreeGames(0, 0);
    m.HoldThreshold(s.threshold == AUTO_THRESHOLD ? Machine::RULED_THRESHOLD : s.threshold);
    return m;
}

// ---- exact figures -----------------------------------------------------------------------

// Probability of each stop of one reel.
using StopOdds = std::array<long double, STOPS>;

// After the stop draw and the wild re-draw at `threshold`: a wild stop is kept when the chance
// draw 0…99 is at most the threshold, else re-drawn uniformly once (the re-draw stands).
StopOdds FirstDrawOdds(int threshold) {
    int wildStops = 0;
    for (int s = 0; s < STOPS; ++s) wildStops += Machine::IsWildStop(s);
    const long double keep = (threshold + 1) / 100.0L;
    const long double redrawnInto = wildStops * (1 - keep) / (long double)(STOPS) / STOPS;
    StopOdds odds{};
    for (int s = 0; s < STOPS; ++s) odds[s] = (Machine::IsWildStop(s) ? keep : 1.0L) / STOPS + redrawnInto;
    return odds;
}

// The win cap's second draw: uniform stops, then every wild stop re-drawn once, no chance draw.
StopOdds CapRedrawOdds() { return FirstDrawOdds(-1); }

// One outcome of the stop triple, evaluated by the machine as a paid spin and as a free game.
struct Outcome {
    int paidWin = 0, freeWin = 0;
    bool paidScatter = false, freeScatter = false;
    bool paidCapped = false, freeCapped = false;
    std::array<int, WIN_TYPES> lineTypes{};  // lines in play per win type
};

// Expectations of a spin's figures over a distribution of outcomes.
struct Moments {
    long double win = 0, hit = 0, scatter = 0, capped = 0;
    std::array<long double, WIN_TYPES> lineTypes{};
    long double freeWin = 0, freeScatter = 0, freeCapped = 0;
};

Moments Expect(const std::vector<Outcome>& outcomes, const StopOdds& odds, bool onlyUncapped) {
    Moments m;
    for (int a = 0; a < STOPS; ++a)
        for (int b = 0; b < STOPS; ++b)
            for (int c = 0; c < STOPS; ++c) {
                const long double p = odds[a] * odds[b] * odds[c];
                const Outcome& o = outcomes[size_t((a * STOPS + b) * STOPS + c)];
                if (o.paidCapped) m.capped += p;
                if (!onlyUncapped || !o.paidCapped) {
                    m.win += p * o.paidWin;
                    m.hit += o.paidWin > 0 ? p : 0;
                    m.scatter += o.paidScatter ? p : 0;
                    for (int k = 0; k < WIN_TYPES; ++k) m.lineTypes[size_t(k)] += p * o.lineTypes[size_t(k)];
                }
                if (o.freeCapped) m.freeCapped += p;
                if (!onlyUncapped || !o.freeCapped) {
                    m.freeWin += p * o.freeWin;
                    m.freeScatter += o.freeScatter ? p : 0;
                }
            }
    return m;
}

// Expected free games played in a series from `left` games of `total`, where each free game
// retriggers with probability q. The moves between states are the machine's own settlement
// and award; (left, total) only ever moves to fewer games left or a larger total, so the
// recursion ends.
class SeriesLength {
public:
    explicit SeriesLength(long double q) : _q(q) {}

    long double From(int left, int total) {
        if (left <= 0) return 0;
        long double& memo = _memo[size_t(left * SIZE + total)];
        if (memo >= 0) return memo;
        // A free game's win plays no part in the series' length: the machine's last win is 0.
        Machine quiet;
        quiet.SetFreeGames(left, total);
        quiet.SettleSpin();
        Machine retriggered = quiet;
        retriggered.AwardFreeGames();
        memo = 1 + _q * From(retriggered.freeLeft(), retriggered.freeTotal()) +
               (1 - _q) * From(quiet.freeLeft(), quiet.freeTotal());
        return memo;
    }

private:
    static constexpr int SIZE = Machine::MAX_FREE_GAMES + Machine::FREE_GAMES_PER_AWARD + 1;
    long double _q;
    std::vector<long double> _memo = std::vector<long double>(SIZE * SIZE, -1);
};

// ---- the table of every stop triple -------------------------------------------------------

// Every stop triple evaluated once by the machine's own EvaluateOutcome, as a paid spin and as
// a free game: the figures of each (for the exact figures and the simulation's tallies) and the
// results that the simulation's machine looks up instead of evaluating.
struct TripleTable {
    std::vector<Outcome> outcomes = std::vector<Outcome>(OUTCOMES);  // by Machine::StopTriple()
    Machine::EvaluatedStopTable evaluated{};
};

std::unique_ptr<TripleTable> EvaluateEveryTriple(const Settings& s) {
    auto table = std::make_unique<TripleTable>();
    Machine paid = Configured(s), free = Configured(s);  // the enumeration draws nothing
    free.SetFreeGames(1, 1);
    for (int a = 0; a < STOPS; ++a)
        for (int b = 0; b < STOPS; ++b)
            for (int c = 0; c < STOPS; ++c) {
                paid.SetReelIndex({a, b, c});
                const size_t triple = size_t(paid.StopTriple());
                Outcome& o = table->outcomes[triple];
                paid.EvaluateOutcome();
                o.paidWin = paid.win();
                o.paidScatter = paid.scatter() > 0;
                o.paidCapped = paid.OverWinCap();
                for (int l = 0; l < s.lines; ++l) ++o.lineTypes[size_t(paid.winType()[size_t(l)])];
                table->evaluated[0][triple] = {paid.win(), paid.scatter()};
                free.SetReelIndex({a, b, c});
                free.EvaluateOutcome();
                o.freeWin = free.win();
                o.freeScatter = free.scatter() > 0;
                o.freeCapped = free.OverWinCap();
                table->evaluated[1][triple] = {free.win(), free.scatter()};
            }
    return table;
}

// ---- simulation --------------------------------------------------------------------------

struct Tally {
    uint64_t spins = 0, hits = 0, scatters = 0, capRedraws = 0;
    uint64_t series = 0, freeGames = 0, freeScatters = 0;
    int64_t baseWin = 0, freeWin = 0;
    unsigned __int128 sumSquares = 0;  // of each paid spin's win with its free games
    std::array<uint64_t, WIN_TYPES> lineTypes{};

    void Add(const Tally& t) {
        spins += t.spins; hits += t.hits; scatters += t.scatters; capRedraws += t.capRedraws;
        series += t.series; freeGames += t.freeGames; freeScatters += t.freeScatters;
        baseWin += t.baseWin; freeWin += t.freeWin; sumSquares += t.sumSquares;
        for (size_t k = 0; k < lineTypes.size(); ++k) lineTypes[k] += t.lineTypes[k];
    }
};

// Counters of a new player as the store would hold them: settled spins and awards. For any
// other player they stand still, the first-scatter rule over.
class PlayerCounters {
public:
    explicit PlayerCounters(bool newPlayer) : _newPlayer(newPlayer), _scatterCount(newPlayer ? 0 : 1) {}
    int scatterCount() const { return _scatterCount; }
    int playCount() const { return _playCount; }
    void Settled() {
        if (_newPlayer && _playCount < (1 << 30)) ++_playCount;
    }
    void Awarded(int added) {
        if (_newPlayer && added > 0 && _scatterCount < (1 << 30)) ++_scatterCount;
    }

private:
    bool _newPlayer;
    int _scatterCount;
    int _playCount = 0;
};

// The free games that a paid spin's award opened, played to the series' end with every
// retrigger; their total win.
int64_t PlaySeries(Machine& game, PlayerCounters& counters, Tally& local) {
    ++local.series;
    counters.Awarded(game.AwardFreeGames());
    int64_t seriesWin = 0;
    while (game.freeLeft() > 0) {
        game.PayForSpin();
        game.DrawOutcome(counters.scatterCount(), counters.playCount());
        seriesWin += game.win();
        ++local.freeGames;
        game.SettleSpin();
        counters.Settled();
        if (game.scatter() > 0) {
            ++local.freeScatters;
            counters.Awarded(game.AwardFreeGames());
        }
    }
    game.EndFreeGames();
    local.freeWin += seriesWin;
    return seriesWin;
}

// One chunk of paid spins with their free games, on a machine of its own drawing from a copy
// of `stream`. With the table the machine looks every outcome up, and the paid spins' final
// stop triples are counted in `finalTriples` (their hits and line types are read from the table
// at the end); without it every outcome is evaluated and its lines tallied here.
template <bool WITH_TABLE>
void PlayChunk(const Settings& s, const TripleTable* table, const machine::Random& stream, uint64_t spins,
               Tally& t, uint64_t* finalTriples) {
    Machine game = Configured(s, stream);
    if constexpr (WITH_TABLE) game.LookUpEvaluatedStops(&table->evaluated);
    // The lucky-streak rule reads the balance, held at the settings' for every paid spin; with
    // a fixed threshold the balance plays no part, and starts where no run of spins exhausts it.
    const bool heldCredit = s.threshold == AUTO_THRESHOLD;
    if (!heldCredit) game.SetCredit(Machine::CREDIT_LIMIT);
    const int lines = s.lines;
    PlayerCounters counters(s.newPlayer);

    Tally local;
    std::array<std::array<uint64_t, WIN_TYPES>, 4> lineTypes{};
    for (uint64_t i = 0; i < spins; ++i) {
        if (heldCredit) game.SetCredit(s.credit);
        game.PayForSpin();
        game.DrawOutcome(counters.scatterCount(), counters.playCount());
        const int win = game.win();
        if constexpr (WITH_TABLE) {
            ++finalTriples[game.StopTriple()];
        } else if (win > 0) {
            ++local.hits;
            // Every win type but 0 pays: a losing outcome's lines are all of type 0, which is
            // counted at the end as what the other types leave. Four tallies taken in turn keep
            // the counts of one type from waiting on each other.
            const Machine::PerLine<int>& types = game.winType();
            for (int l = 0; l < lines; ++l) ++lineTypes[size_t(l & 3)][size_t(types[size_t(l)])];
        }
        local.capRedraws += game.winCapRedrawn();
        game.SettleSpin();
        counters.Settled();
        int64_t spinTotal = win;
        if (game.scatter() > 0) {
            ++local.scatters;
            spinTotal += PlaySeries(game, counters, local);
        }
        local.baseWin += win;
        local.sumSquares += (unsigned __int128)(spinTotal) * (unsigned __int128)(spinTotal);
    }
    local.spins = spins;
    if constexpr (!WITH_TABLE) {
        for (const auto& part : lineTypes)
            for (size_t k = 1; k < part.size(); ++k) local.lineTypes[k] += part[k];
        local.lineTypes[0] = spins * uint64_t(lines);
        for (size_t k = 1; k < local.lineTypes.size(); ++k) local.lineTypes[0] -= local.lineTypes[k];
    }
    t.Add(local);
}

// What one thread plays: of the chunks, every `stride`-th from `first` on, each on its own
// stream (chunk k the seed's generator jumped k times), so that the threads share nothing that
// changes: each keeps its own tallies, and reads only the settings and the table. Sums of whole
// numbers, so the totals do not depend on which thread played which chunk.
struct Worker {
    Tally tally;
    std::vector<uint64_t> finalTriples;

    void Run(const Settings& s, const TripleTable* table, uint64_t seed, uint64_t spins, uint64_t first,
             uint64_t stride) {
        if (table) finalTriples.assign(OUTCOMES, 0);
        machine::Random stream(seed);
        for (uint64_t k = 0; k < first; ++k) stream.Jump();
        for (uint64_t chunk = first; chunk * CHUNK_SPINS < spins; chunk += stride) {
            const uint64_t played = std::min(CHUNK_SPINS, spins - chunk * CHUNK_SPINS);
            if (table) PlayChunk<true>(s, table, stream, played, tally, finalTriples.data());
            else PlayChunk<false>(s, nullptr, stream, played, tally, nullptr);
            for (uint64_t k = 0; k < stride; ++k) stream.Jump();
        }
    }
};

}  // namespace

std::string CheckSettings(const Settings& s, bool exact) {
    if (s.bet < 1 || s.bet > Machine::MAXBET) return "bet must be 1 to " + std::to_string(Machine::MAXBET);
    if (s.lines < 1 || s.lines > Machine::PAYLINE_COUNT)
        return "lines must be 1 to " + std::to_string(Machine::PAYLINE_COUNT);
    if (s.threshold != AUTO_THRESHOLD && s.threshold != Machine::NORMAL_THRESHOLD &&
        s.threshold != Machine::LUCKY_THRESHOLD)
        return "threshold must be " + std::to_string(Machine::NORMAL_THRESHOLD) + ", " +
               std::to_string(Machine::LUCKY_THRESHOLD) + " or auto";
    if (exact && s.threshold == AUTO_THRESHOLD)
        return "exact figures need a fixed threshold (35 or 65); the lucky streak (auto) is simulated only";
    if (exact && s.newPlayer) return "exact figures are for a player past the first scatter; simulate a new player";
    if (s.threshold == AUTO_THRESHOLD && s.credit < int64_t(s.bet) * s.lines)
        return "credit must be at least the total bet (" + std::to_string(int64_t(s.bet) * s.lines) + ")";
    if (s.credit < 0 || s.credit > (int64_t(1) << 52)) return "credit must be 0 to 2^52";
    return {};
}

Figures ComputeExact(const Settings& s) {
    Figures f;
    f.exact = true;
    f.settings = s;
    if (!CheckSettings(s, true).empty()) return f;

    // Every stop triple, evaluated by the machine's own rule as a paid spin and as a free game.
    const std::vector<Outcome> outcomes = std::move(EvaluateEveryTriple(s)->outcomes);

    // A capped first outcome is replaced by the cap's second draw, which stands.
    const Moments first = Expect(outcomes, FirstDrawOdds(s.threshold), true);
    const Moments second = Expect(outcomes, CapRedrawOdds(), false);
    const long double capP = first.capped, freeCapP = first.freeCapped;
    const long double baseWin = first.win + capP * second.win;
    const long double scatter = first.scatter + capP * second.scatter;
    const long double freeWin = first.freeWin + freeCapP * second.freeWin;
    const long double freeScatter = first.freeScatter + freeCapP * second.freeScatter;

    Machine opened = Configured(s);  // the series' moves draw nothing
    opened.AwardFreeGames();        // the award of a paid spin opens the series
    SeriesLength series(freeScatter);
    const long double gamesPerSeries = series.From(opened.freeLeft(), opened.freeTotal());

    const long double cost = (long double)(s.bet) * s.lines;
    // The series' wins: its length is decided by earlier games only, so its expected win is
    // the expected length times the expected win of one free game.
    f.rtp = double((baseWin + scatter * gamesPerSeries * freeWin) / cost);
    f.baseReturn = double(baseWin / cost);
    f.hitFrequency = double(first.hit + capP * second.hit);
    f.scatterFrequency = double(scatter);
    f.capRedrawFrequency = double(capP);
    f.freeGamesPerSeries = double(gamesPerSeries);
    f.freeGameWin = double(freeWin);
    f.freeGameScatterFrequency = double(freeScatter);
    for (int k = 0; k < WIN_TYPES; ++k)
        f.winTypes[size_t(k)] = double((first.lineTypes[size_t(k)] + capP * second.lineTypes[size_t(k)]) / s.lines);
    return f;
}

namespace {

// Every chunk played, on `threads` threads (fewer when there are fewer chunks), and their
// tallies summed; with the table, the paid spins' hits and line types from the counts of their
// final stop triples.
Tally PlayEveryChunk(const Settings& s, const TripleTable* table, uint64_t spins, uint64_t seed, int threads) {
    const uint64_t chunkCount = (spins + CHUNK_SPINS - 1) / CHUNK_SPINS;
    const size_t n = size_t(std::min<uint64_t>(uint64_t(threads), chunkCount));
    std::vector<Worker> workers(n);
    std::vector<std::thread> running;
    auto play = [&](size_t k) { workers[k].Run(s, table, seed, spins, k, n); };
    size_t started = 1;
    for (; started < n; ++started) {
        try {
            running.emplace_back(play, started);
        } catch (...) {
            break;  // this thread plays the shares of those that could not start
        }
    }
    play(0);
    for (size_t k = started; k < n; ++k) play(k);
    for (auto& thread : running) thread.join();

    Tally t;
    for (const Worker& w : workers) t.Add(w.tally);
    if (table) {
        for (size_t triple = 0; triple < size_t(OUTCOMES); ++triple) {
            uint64_t count = 0;
            for (const Worker& w : workers) count += w.finalTriples.empty() ? 0 : w.finalTriples[triple];
            if (count == 0) continue;
            const Outcome& o = table->outcomes[triple];
            if (o.paidWin > 0) t.hits += count;
            for (size_t k = 0; k < t.lineTypes.size(); ++k) t.lineTypes[k] += count * uint64_t(o.lineTypes[k]);
        }
    }
    return t;
}

// The figures of the tallies of paid spins at the settings' stake.
void SetFigures(Figures& f, const Tally& t, const Settings& s) {
    const long double cost = (long double)(s.bet) * s.lines;
    const long double N = (long double)(t.spins);
    const long double total = (long double)(t.baseWin + t.freeWin);
    f.spins = t.spins;
    f.series = t.series;
    f.rtp = double(total / (N * cost));
    f.baseReturn = double((long double)(t.baseWin) / (N * cost));
    f.hitFrequency = double((long double)(t.hits) / N);
    f.scatterFrequency = double((long double)(t.scatters) / N);
    f.capRedrawFrequency = double((long double)(t.capRedraws) / N);
    f.freeGamesPerSeries = t.series ? double((long double)(t.freeGames) / t.series) : 0.0;
    f.freeGameWin = t.freeGames ? double((long double)(t.freeWin) / t.freeGames) : 0.0;
    f.freeGameScatterFrequency = t.freeGames ? double((long double)(t.freeScatters) / t.freeGames) : 0.0;
    for (int k = 0; k < WIN_TYPES; ++k)
        f.winTypes[size_t(k)] = double((long double)(t.lineTypes[size_t(k)]) / (N * s.lines));
    if (t.spins > 1) {
        const long double variance = ((long double)(t.sumSquares) - total * total / N) / (N - 1);
        f.standardError = double(std::sqrt(std::max(variance, 0.0L) / N) / cost);
    }
}

}  // namespace

Figures Simulate(const Settings& s, uint64_t spins, uint64_t seed, int threads, Evaluation evaluation) {
    Figures f;
    f.settings = s;
    f.seed = seed;
    f.threads = threads;
    if (!CheckSettings(s, false).empty() || spins == 0 || threads < 1) return f;
    const std::unique_ptr<TripleTable> table = evaluation == Evaluation::TABLE ? EvaluateEveryTriple(s) : nullptr;
    SetFigures(f, PlayEveryChunk(s, table.get(), spins, seed, threads), s);
    return f;
}

double LongRunReturn(int bet, int lines, bool luckyStreak) {
    Settings settings;
    settings.bet = bet;
    settings.lines = lines;
    settings.threshold = luckyStreak ? Machine::LUCKY_THRESHOLD : Machine::NORMAL_THRESHOLD;
    return ComputeExact(settings).rtp;
}

}  // namespace mathmodel
