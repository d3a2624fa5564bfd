// The games profile's share of one winning spin: a new total for the leaderboard and twenty
// unlock reports (the game reports every line's win type 1 … 9, mostly ones already
// unlocked), with the answers delivered at the next frame. On the profile file in a
// temporary folder, as the desktop game keeps it.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/FrameLoop.h"
#include "engine/Input.h"
#include "game/services/GPGSIds.h"
#include "game/services/GamesCatalog.h"
#include "platform/clock/Clock.h"
#include "platform/games/LocalGamesProfile.h"

namespace fs = std::filesystem;

namespace {

struct ProfileDir {
    fs::path path;
    ProfileDir() {
        std::string pattern = (fs::temp_directory_path() / "vortalux-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path = pattern;
    }
    ~ProfileDir() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
};

void BM_WinningSpinReports(benchmark::State& state) {
    ProfileDir dir;
    engine::FrameLoop loop;
    platform::FakeClock clock(*platform::ParseIsoUtc("2026-12-23T09:00:00Z"));
    const platform::GamesCatalog catalog = GameGamesCatalog();
    platform::LocalGamesProfile profile(platform::GamesProfileFile::Open(dir.path, nullptr), catalog, "Bench");
    profile.Attach(loop.scene().root(), {640, 1136}, clock);
    profile.ManuallyAuthenticate(nullptr);
    engine::Input::Tap(*loop.scene().root(), "GamesSignIn Button");
    loop.Step(1.0 / 60);
    int64_t total = 0;
    int answered = 0;
    for (auto _ : state) {
        total += 120;
        profile.ReportScore(total, GPGSIds::leaderboard_total_winnings, [&](bool ok) { answered += ok; });
        for (int line = 0; line < 20; ++line)
            profile.ReportProgress(catalog.achievements[size_t(line % 3) + 6].id, 100.0, [&](bool ok) { answered += ok; });
        profile.DeliverPending();
    }
    benchmark::DoNotOptimize(answered);
}
BENCHMARK(BM_WinningSpinReports)->Unit(benchmark::kMicrosecond);

}  // namespace
