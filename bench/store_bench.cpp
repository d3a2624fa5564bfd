// The stored-settings work of one settled spin: four reads and six writes through
// SecurityPlayerPrefs, then the frame's one commit. Target: median under 2 ms on the SQLite
// store. The memory-store and commit-only variants show where the time goes.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "game/save/SecurityPlayerPrefs.h"
#include "platform/store/SettingsStore.h"
#include "platform/store/SqliteSettingsStore.h"

namespace fs = std::filesystem;

namespace {

class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "vortalux-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) _path = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        if (!_path.empty()) fs::remove_all(_path, ec);
    }
    const fs::path& path() const { return _path; }

private:
    fs::path _path;
};

// One settlement as the spin cycle does it: read the running totals, write the new state.
// The values change every spin, as they do in play, so every write is a real change.
struct Settlement {
    int64_t spin = 0;

    void Run(platform::SettingsStore& store) {
        ++spin;
        const int32_t win = static_cast<int32_t>((spin * 37) % 500);
        const int64_t winAll = SecurityPlayerPrefs::GetLong("WinAll", SecurityPlayerPrefs::GetInt("WinAll", 0));
        const int32_t playCount = SecurityPlayerPrefs::GetInt("PlayCount", 0);
        const int64_t credit = SecurityPlayerPrefs::GetLong("Credit", 1000);

        SecurityPlayerPrefs::SetInt("FreeLeft", static_cast<int32_t>(spin % 12));
        SecurityPlayerPrefs::SetInt("FreeTotal", spin % 3 == 0 ? 12 : 0);
        SecurityPlayerPrefs::SetLong("Credit", credit - 60 + win);
        SecurityPlayerPrefs::SetLong("WinAll", winAll + win);
        SecurityPlayerPrefs::SetInt("PlayCount", playCount + 1);
        SecurityPlayerPrefs::SetString("Reel", std::to_string(spin % 64) + "|" +
                                                   std::to_string((spin * 7) % 64) + "|" +
                                                   std::to_string((spin * 13) % 64));
        const bool stored = store.Commit();
        benchmark::DoNotOptimize(stored);
    }
};

void Prepare(platform::SettingsStore& store) {
    SecurityPlayerPrefs::SetStore(&store);
    SecurityPlayerPrefs::SetLog({});
    // The key material is derived once per run, at start-up; not part of a settlement.
    benchmark::DoNotOptimize(SecurityPlayerPrefs::SaltForKey());
    SecurityPlayerPrefs::SetLong("Credit", 1000);
    store.Commit();
}

void BM_SettlementSqlite(benchmark::State& state) {
    TempDir dir;
    auto store = platform::SqliteSettingsStore::Open(dir.path(), {});
    if (store == nullptr) {
        state.SkipWithError("could not open the store");
        return;
    }
    Prepare(*store);
    Settlement settlement;
    for (auto _ : state) settlement.Run(*store);
    SecurityPlayerPrefs::SetStore(nullptr);
}

void BM_SettlementMemory(benchmark::State& state) {
    platform::MemorySettingsStore store;
    Prepare(store);
    Settlement settlement;
    for (auto _ : state) settlement.Run(store);
    SecurityPlayerPrefs::SetStore(nullptr);
}

// The commit alone: six changed rows in one transaction.
void BM_CommitSixRowsSqlite(benchmark::State& state) {
    TempDir dir;
    auto store = platform::SqliteSettingsStore::Open(dir.path(), {});
    if (store == nullptr) {
        state.SkipWithError("could not open the store");
        return;
    }
    const std::string content(64, 'A');
    int64_t n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++n;
        for (int i = 0; i < 6; ++i)
            store->SetString("0123456789abcdef0123456789abcde" + std::to_string(i),
                             content + std::to_string(n));
        state.ResumeTiming();
        benchmark::DoNotOptimize(store->Commit());
    }
}

}  // namespace

BENCHMARK(BM_SettlementSqlite)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_SettlementMemory)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_CommitSixRowsSqlite)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);
