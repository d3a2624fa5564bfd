// Speed of the math: paid spins per second of the simulation, on one core and on several,
// one outcome step alone, and the exact figures.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <thread>

#include "game/machine/Machine.h"
#include "game/machine/MathModel.h"
#include "game/machine/Random.h"

namespace {

mathmodel::Settings Settings(int threshold = Machine::NORMAL_THRESHOLD) {
    mathmodel::Settings s;
    s.bet = 1;
    s.lines = Machine::PAYLINE_COUNT;
    s.threshold = threshold;
    return s;
}

// Paid spins with their free games, on state.range(0) threads; items = paid spins.
void BM_SimulatePaidSpins(benchmark::State& state) {
    const int threads = int(state.range(0));
    const uint64_t spins = uint64_t(1) << 21;
    uint64_t seed = 1;
    for (auto _ : state) {
        const mathmodel::Figures f = mathmodel::Simulate(Settings(), spins * uint64_t(threads), seed++, threads);
        benchmark::DoNotOptimize(f.rtp);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(spins) * threads);
    state.counters["threads"] = threads;
}
BENCHMARK(BM_SimulatePaidSpins)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(int(std::max(1u, std::thread::hardware_concurrency())))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One thread evaluating every spin as the game does, without the table of stop triples.
void BM_SimulatePaidSpinsEvaluatingEverySpin(benchmark::State& state) {
    const uint64_t spins = uint64_t(1) << 21;
    uint64_t seed = 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            mathmodel::Simulate(Settings(), spins, seed++, 1, mathmodel::Evaluation::EVERY_SPIN).rtp);
    state.SetItemsProcessed(state.iterations() * int64_t(spins));
}
BENCHMARK(BM_SimulatePaidSpinsEvaluatingEverySpin)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same with the lucky-streak rule at a held balance.
void BM_SimulatePaidSpinsLuckyRule(benchmark::State& state) {
    mathmodel::Settings s = Settings(mathmodel::AUTO_THRESHOLD);
    s.credit = 1000;
    const uint64_t spins = uint64_t(1) << 21;
    uint64_t seed = 1;
    for (auto _ : state) benchmark::DoNotOptimize(mathmodel::Simulate(s, spins, seed++, 1).rtp);
    state.SetItemsProcessed(state.iterations() * int64_t(spins));
}
BENCHMARK(BM_SimulatePaidSpinsLuckyRule)->Unit(benchmark::kMillisecond)->UseRealTime();

// One outcome step of a paid spin, and its evaluation alone.
void BM_DrawOutcome(benchmark::State& state) {
    Machine m{machine::Random(3)};
    m.SetBet(1);
    m.SetLinesPlayed(Machine::PAYLINE_COUNT);
    m.HoldThreshold(Machine::NORMAL_THRESHOLD);
    for (auto _ : state) {
        m.DrawOutcome(1, 0);
        benchmark::DoNotOptimize(m.win());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrawOutcome);

void BM_EvaluateOutcome(benchmark::State& state) {
    Machine m{machine::Random(3)};
    m.SetBet(1);
    m.SetLinesPlayed(Machine::PAYLINE_COUNT);
    int stop = 0;
    for (auto _ : state) {
        m.SetReelIndex({stop % 22, (stop / 22) % 22, (stop / 484) % 22});
        stop = stop == 10647 ? 0 : stop + 1;
        m.EvaluateOutcome();
        benchmark::DoNotOptimize(m.win());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EvaluateOutcome);

void BM_ExactFigures(benchmark::State& state) {
    const int threshold = int(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(mathmodel::ComputeExact(Settings(threshold)).rtp);
}
BENCHMARK(BM_ExactFigures)->Arg(Machine::NORMAL_THRESHOLD)->Arg(Machine::LUCKY_THRESHOLD)->Unit(benchmark::kMillisecond);

}  // namespace
