// Frame cost of the main screen and the cost of starting up, headless at 640 × 1136.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>

#include "engine/Audio.h"
#include "engine/Display.h"
#include "engine/PictureCache.h"
#include "engine/Renderer.h"
#include "game/GameHost.h"
#include "game/widgets/Reel.h"
#include "game/save/SecurityPlayerPrefs.h"
#include "platform/store/SettingsStore.h"

namespace {

const platform::TimePoint kStart = std::chrono::system_clock::time_point(std::chrono::seconds(1798016400));

double PeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// A started game on a memory store, drawn headless at 640 × 1136.
struct DrawnGame {
    platform::MemorySettingsStore store;
    std::unique_ptr<engine::Display> display;
    std::unique_ptr<engine::Renderer> renderer;
    std::unique_ptr<GameHost> host;

    DrawnGame() {
        SecurityPlayerPrefs::SetStore(&store);
        display = engine::Display::OpenHeadless(640, 1136);
        renderer = std::make_unique<engine::Renderer>(*display);
        host = std::make_unique<GameHost>(1, kStart, ScreenInfo{});
        host->Start();
    }
    ~DrawnGame() {
        host.reset();
        SecurityPlayerPrefs::SetStore(nullptr);
    }
    void Frame() {
        host->Step();
        renderer->Draw(*host->root(), host->metrics().WIN_SIZE);
    }
    // A window's frame: only what changed drawn again.
    void FrameByDamage() {
        host->Step();
        renderer->DrawChanges(*host->root(), host->metrics().WIN_SIZE);
    }
};

// Update and draw of one frame with all three reels spinning.
void BM_MainScreenFrameWithReelsSpinning(benchmark::State& state) {
    engine::Audio::OpenSilent("benchmark");
    DrawnGame game;
    for (auto* reel : game.host->game().mainScreen()._reels) reel->SpinReel(0);  // free-running: no stop is set
    for (int i = 0; i < 120; ++i) game.Frame();  // up to full speed, pictures rasterised once
    for (auto _ : state) game.Frame();
    state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_MainScreenFrameWithReelsSpinning)->Unit(benchmark::kMillisecond)->Repetitions(5)
    ->ReportAggregatesOnly(true)->UseRealTime();

// The same frame as a window draws it: the reels' window and the counters drawn again, the rest kept.
void BM_MainScreenFrameWithReelsSpinningByDamage(benchmark::State& state) {
    engine::Audio::OpenSilent("benchmark");
    DrawnGame game;
    for (auto* reel : game.host->game().mainScreen()._reels) reel->SpinReel(0);
    for (int i = 0; i < 120; ++i) game.FrameByDamage();
    const long pixelsBefore = game.renderer->stats().damagedPixels, framesBefore = game.renderer->stats().drawnByDamage;
    for (auto _ : state) game.FrameByDamage();
    const long frames = std::max(1L, game.renderer->stats().drawnByDamage - framesBefore);
    state.counters["drawn_share"] = double(game.renderer->stats().damagedPixels - pixelsBefore) / double(frames) /
                                    (640.0 * 1136.0);
}
BENCHMARK(BM_MainScreenFrameWithReelsSpinningByDamage)->Unit(benchmark::kMillisecond)->Repetitions(5)
    ->ReportAggregatesOnly(true)->UseRealTime();

// The idle main screen (the free-credit button's glow) as a window draws it.
void BM_IdleMainScreenFrameByDamage(benchmark::State& state) {
    engine::Audio::OpenSilent("benchmark");
    DrawnGame game;
    for (int i = 0; i < 120; ++i) game.FrameByDamage();
    const long pixelsBefore = game.renderer->stats().damagedPixels, framesBefore = game.renderer->stats().drawnByDamage;
    long stepped = 0;
    for (auto _ : state) {
        game.FrameByDamage();
        ++stepped;
    }
    const long frames = game.renderer->stats().drawnByDamage - framesBefore;
    state.counters["presented_share"] = double(frames) / double(std::max(1L, stepped));
    state.counters["drawn_share"] = double(game.renderer->stats().damagedPixels - pixelsBefore) /
                                    double(std::max(1L, frames)) / (640.0 * 1136.0);
}
BENCHMARK(BM_IdleMainScreenFrameByDamage)->Unit(benchmark::kMillisecond)->Repetitions(5)
    ->ReportAggregatesOnly(true)->UseRealTime();

// From nothing to the first drawn frame: store, scene, main screen, pictures rasterised.
void BM_StartupToFirstDrawnFrame(benchmark::State& state) {
    engine::Audio::OpenSilent("benchmark");
    for (auto _ : state) {
        DrawnGame game;
        game.Frame();
        benchmark::DoNotOptimize(game.display->FramesDrawn());
    }
    state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_StartupToFirstDrawnFrame)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)
    ->ReportAggregatesOnly(true)->UseRealTime();

// The same with the picture cache: cold (an empty cache folder each time, filled on the way)
// and warm (every picture already rasterised by an earlier start).
void StartupWithPictureCache(benchmark::State& state, bool warm) {
    engine::Audio::OpenSilent("benchmark");
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "vortalux-bench-picture-cache";
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    engine::PictureCache::SetFolder(folder);
    if (warm) {
        DrawnGame game;
        game.Frame();
        engine::PictureCache::Flush();
    }
    for (auto _ : state) {
        if (!warm) {
            state.PauseTiming();
            engine::PictureCache::Flush();  // the last start's pictures are written: none come late
            std::filesystem::remove_all(folder, ec);
            state.ResumeTiming();
        }
        DrawnGame game;
        game.Frame();
        benchmark::DoNotOptimize(game.display->FramesDrawn());
    }
    engine::PictureCache::Flush();
    engine::PictureCache::SetFolder({});
    std::filesystem::remove_all(folder, ec);
}
void BM_StartupToFirstDrawnFrameColdPictureCache(benchmark::State& state) { StartupWithPictureCache(state, false); }
void BM_StartupToFirstDrawnFrameWarmPictureCache(benchmark::State& state) { StartupWithPictureCache(state, true); }
BENCHMARK(BM_StartupToFirstDrawnFrameColdPictureCache)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)
    ->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_StartupToFirstDrawnFrameWarmPictureCache)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)
    ->ReportAggregatesOnly(true)->UseRealTime();

// Start-up to the first frame without drawing: what a headless run does.
void BM_HeadlessStartupToFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        platform::MemorySettingsStore store;
        SecurityPlayerPrefs::SetStore(&store);
        GameHost host(1, kStart, ScreenInfo{});
        host.Start();
        host.Step();
        SecurityPlayerPrefs::SetStore(nullptr);
    }
}
BENCHMARK(BM_HeadlessStartupToFirstFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);

// One 640 × 1136 screenshot written: the frame read back, encoded as PNG and saved.
void BM_ScreenshotWritten(benchmark::State& state) {
    engine::Audio::OpenSilent("benchmark");
    DrawnGame game;
    game.Frame();
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "vortalux-bench-screenshot.png";
    for (auto _ : state)
        if (!game.display->Screenshot(file)) state.SkipWithError("the screenshot was not written");
    std::error_code ec;
    state.counters["file_KB"] = double(std::filesystem::file_size(file, ec)) / 1024.0;
    std::filesystem::remove(file, ec);
}
BENCHMARK(BM_ScreenshotWritten)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)
    ->UseRealTime();

}  // namespace
