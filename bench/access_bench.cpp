// What the accessible layer's look at the screen costs a frame: the buttons a finger can press
// (each through the input's hit test), the dialogs open, and the text the page compares.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "engine/Audio.h"
#include "engine/Input.h"
#include "game/AccessibleScreen.h"
#include "game/GameHost.h"
#include "game/save/SecurityPlayerPrefs.h"
#include "platform/store/SettingsStore.h"

namespace {

const platform::TimePoint kStart = std::chrono::system_clock::time_point(std::chrono::seconds(1798016400));

void LookAtTheScreen(benchmark::State& state, bool withPopup) {
    engine::Audio::OpenSilent("benchmark");
    platform::MemorySettingsStore store;
    SecurityPlayerPrefs::SetStore(&store);
    {
        GameHost host(1, kStart, ScreenInfo{});
        host.Start();
        host.StepSeconds(1);
        if (withPopup) {
            engine::Input::Tap(*host.root(), "SettingButton");
            host.StepSeconds(0.5);
        }
        for (auto _ : state) {
            const AccessibleScreen screen = AccessibleScreen::Of(host.game(), *host.root());
            benchmark::DoNotOptimize(screen.ToJson(host.metrics().WIN_SIZE));
        }
    }
    SecurityPlayerPrefs::SetStore(nullptr);
}

void BM_AccessibleScreenOfTheMainScreen(benchmark::State& state) { LookAtTheScreen(state, false); }
void BM_AccessibleScreenWithTheSettingsOpen(benchmark::State& state) { LookAtTheScreen(state, true); }

}  // namespace

BENCHMARK(BM_AccessibleScreenOfTheMainScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AccessibleScreenWithTheSettingsOpen)->Unit(benchmark::kMicrosecond);
