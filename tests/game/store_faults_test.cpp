// One scripted session on the desktop's files (the saved game, the reminders' schedule, the
// games profile, the ad network's consent file) run once per I/O call it makes, with that call
// failing, then restarted without faults. Whatever failed, the restart finds the saved game
// exactly as one of the session's commits left it, every entry readable, the ledger whole;
// a fault of one call only loses nothing; the player was told when progress was not saved.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "FaultFiles.h"
#include "SpinFixture.h"
#include "TestSupport.h"
#include "engine/Log.h"
#include "game/GameHost.h"
#include "game/SaveNotice.h"
#include "game/save/SecurityPlayerPrefs.h"
#include "game/services/GamesCatalog.h"
#include "platform/ads/TestAdNetwork.h"
#include "platform/games/LocalGamesProfile.h"
#include "platform/log/Log.h"
#include "platform/notifications/DesktopNotificationService.h"
#include "platform/store/SqliteSettingsStore.h"

namespace fs = std::filesystem;
using testsupport::FaultFiles;

namespace {

constexpr const char* START_TIME = "2026-12-23T09:00:00Z";
constexpr double FRAME = 0.1;  // seconds a frame of the session plays (the window's longest)
constexpr int64_t START_CREDIT = 1000;
constexpr int START_PLAY_COUNT = 100;  // a player about to be shown the free games

using Entries = std::vector<std::pair<std::string, std::string>>;

// The ledger of what the session did up to a moment, from the game's log.
struct Ledger {
    int drawn = 0;        // spins paid for (or started free) and drawn
    int paid = 0;         // of them paid for
    int64_t costs = 0;    // credits paid for them
    int64_t gifts = 0;    // credits of gifts collected
    std::vector<int> settled;  // the numbers of the spins settled, in order
};

// What the stored game held after one commit, with the ledger of that moment.
struct Commit {
    Entries stored;
    Ledger ledger;
};

struct SessionRecord {
    std::vector<Commit> commits;  // every successful commit that wrote something
    Entries final;                // what the game held in memory at its end
    long failedCommitFrame = -1;  // the first frame whose commit failed
    int afterFailure = -1;        // the commit that came next: 1 stored, 0 failed too, -1 none
    long noticeFrame = -1;        // the first frame the save notice was on screen
    long frames = 0;
    bool memoryOnly = false;
    std::vector<std::string> log;
};

// The log lines that move the ledger.
void Account(const std::string& line, Ledger& ledger) {
    static const std::regex drawn(R"(spin \d+ drawn: cost (\d+))");
    static const std::regex gift(R"(gift collected: (\d+) credits)");
    static const std::regex settled(R"(spin (\d+) settled: win)");
    std::smatch m;
    if (std::regex_search(line, m, drawn)) {
        ++ledger.drawn;
        ledger.paid += m[1] != "0";
        ledger.costs += std::stoll(m[1]);
    } else if (std::regex_search(line, m, settled)) {
        ledger.settled.push_back(std::stoi(m[1]));
    } else if (std::regex_search(line, m, gift)) {
        ledger.gifts += std::stoll(m[1]);
    }
}

// Every log line of the game and its services goes to `lines` (and into the ledger).
class LogCapture {
public:
    LogCapture(std::vector<std::string>& lines, Ledger& ledger) {
        auto sink = [&lines, &ledger](const std::string& line) {
            lines.push_back(line);
            Account(line, ledger);
        };
        engine::SetLogSink(sink);
        platform::SetLogSink([](const std::string& line) { engine::LogLine(line); });
        SecurityPlayerPrefs::SetLog([](const std::string& line) { engine::LogLine("store: " + line); });
    }
    ~LogCapture() {
        platform::SetLogSink(nullptr);
        engine::SetLogSink(nullptr);
    }
};

// The desktop game as the program wires it, on the files of one data folder.
class DesktopGame {
public:
    DesktopGame(const fs::path& dir, uint64_t seed, bool firstStart) : _clock(*platform::ParseIsoUtc(START_TIME)) {
        auto log = [](const std::string& line) { engine::LogLine("store: " + line); };
        _sqlite = platform::SqliteSettingsStore::Open(dir, log).release();
        memoryOnly = _sqlite == nullptr;
        if (_sqlite) _store.reset(_sqlite);
        else _store = std::make_unique<platform::MemorySettingsStore>();
        SecurityPlayerPrefs::SetStore(_store.get());
        // A player close to free games: the session reaches a series in its first spin.
        if (firstStart) SecurityPlayerPrefs::SetInt("PlayCount", START_PLAY_COUNT);

        _profile = std::make_unique<platform::LocalGamesProfile>(
            platform::GamesProfileFile::Open(dir, [](const std::string& line) { platform::Log(line); }),
            GameGamesCatalog(), "Player");
        if (auto schedule = platform::NotificationSchedule::Open(dir)) {
            _reminders = std::make_unique<platform::DesktopNotificationService>(
                std::move(schedule), _clock, platform::DesktopNotificationService::PermissionMode::Allowed);
            _reminders->SetShow([](const platform::NotificationSchedule::Entry&, std::string&) { return true; });
        }
        std::string error;
        _ads = platform::TestAdNetwork::Create(*platform::TestAdSettings::Parse("length=1", error), dir);

        GameServices services;
        services.games = _profile.get();
        services.notifications = _reminders.get();
        services.ads = &_ads->ads();
        services.videoAds = &_ads->videoAds();
        host = std::make_unique<GameHost>(seed, *platform::ParseIsoUtc(START_TIME), ScreenInfo{},
                                          std::chrono::seconds(0), services);
        _profile->Attach(host->serviceLayer(), host->metrics().WIN_SIZE, host->clock());
        _ads->Attach(host->serviceLayer(), {640, 1136, 0, host->metrics().WIN_SIZE});
        if (_reminders) {
            _reminders->SetClock(host->clock());
            _reminders->SetDialogLayer(host->serviceLayer());
        }
        _notice = std::make_unique<SaveNotice>(*host, *_store, memoryOnly);
        host->Start();
    }
    ~DesktopGame() {
        host->game().OnApplicationPause(true);  // closing the game is going to the background
        _store->Commit();
        _notice.reset();
        host.reset();
        _ads.reset();
        _reminders.reset();
        _profile.reset();
        SecurityPlayerPrefs::SetStore(nullptr);
    }

    // One frame and its commit, as the program's loop runs them.
    void Frame(SessionRecord& record, const Ledger& ledger) {
        host->Step(FRAME);
        const bool pending = _sqlite && _sqlite->HasPendingChanges();
        const bool stored = _store->Commit();
        if (pending && stored) record.commits.push_back({_store->Entries(), ledger});
        if (pending && record.failedCommitFrame >= 0 && record.afterFailure < 0) record.afterFailure = stored ? 1 : 0;
        if (pending && !stored && record.failedCommitFrame < 0) record.failedCommitFrame = record.frames;
        _notice->AfterCommit();
        if (record.noticeFrame < 0 && host->root()->Find(SaveNotice::NAME)) record.noticeFrame = record.frames;
        ++record.frames;
    }
    bool Tap(const std::string& name) { return engine::Input::Tap(*host->root(), name); }
    platform::SettingsStore& store() { return *_store; }
    platform::SqliteSettingsStore* sqlite() { return _sqlite; }

    std::unique_ptr<GameHost> host;
    bool memoryOnly = false;

private:
    platform::FakeClock _clock;  // the reminders' clock until the game's exists
    platform::SqliteSettingsStore* _sqlite = nullptr;  // owned by _store
    std::unique_ptr<platform::SettingsStore> _store;
    std::unique_ptr<platform::LocalGamesProfile> _profile;
    std::unique_ptr<platform::DesktopNotificationService> _reminders;
    std::shared_ptr<platform::TestAdNetwork> _ads;
    std::unique_ptr<SaveNotice> _notice;
};

bool Visible(DesktopGame& game, const std::string& name) {
    auto* e = game.host->root()->Find(name);
    return e && e->activeInHierarchy();
}

// Nothing turns or counts: a spin may start.
bool Idle(DesktopGame& game) {
    const Game& g = game.host->game();
    return !g.isSpinning && !g.isRunningEffect && Visible(game, "Spin Button");
}

// First start on an empty folder, consent, a paid spin that brings a free series, its
// games, another paid spin, the hourly gift an hour later, background and foreground.
SessionRecord PlaySession(const fs::path& dir, uint64_t seed) {
    SessionRecord record;
    Ledger ledger;
    LogCapture capture(record.log, ledger);
    {
        DesktopGame game(dir, seed, true);
        record.memoryOnly = game.memoryOnly;
        auto wait = [&](double seconds) {
            for (int i = 0; i < int(seconds / FRAME + 0.5); ++i) game.Frame(record, ledger);
        };
        wait(0.2);
        game.Tap("Consent Button");
        wait(1.5);
        // Two paid spins; the first brings the free games, played as a player presses START
        // and closes the summary.
        Game& g = game.host->game();
        int paid = 0;
        for (int frame = 0; frame < int(300 / FRAME) && !(paid == 2 && g._freeTotal == 0 && Idle(game)); ++frame) {
            if (Visible(game, "Start Button")) game.Tap("Start Button");
            else if (Visible(game, "Close Button")) game.Tap("Close Button");
            else if (paid < 2 && g._freeTotal == 0 && Idle(game) && game.Tap("Spin Button")) ++paid;
            game.Frame(record, ledger);
        }
        game.host->game().OnApplicationPause(true);
        game.host->fakeClock().Advance(std::chrono::minutes(61));
        game.host->game().OnApplicationPause(false);
        wait(0.5);
        game.Tap("FreeCredit Button");
        wait(0.5);
        game.Tap("HourlyButton");
        wait(2);
        game.Tap("Close");
        wait(0.5);
        game.host->game().OnApplicationPause(true);
        wait(0.2);
        game.host->game().OnApplicationPause(false);
        wait(0.2);
        record.final = game.store().Entries();
    }
    return record;
}

struct Restart {
    bool opened = false, writable = false;
    Entries stored;                    // as found
    std::vector<std::string> unreadable;  // stored entries whose content does not decode
    int64_t credit = 0, winAll = 0, playCount = 0;
    // After playing on a few seconds (an unfinished spin settles):
    int64_t creditAfter = 0, winAllAfter = 0, playCountAfter = 0;
    Ledger after;
};

// The game's reading of a key it may not have stored yet.
int64_t Decoded(const std::string& key) {
    return SecurityPlayerPrefs::GetLong(key, key == "Credit" ? START_CREDIT : key == "PlayCount" ? START_PLAY_COUNT : 0);
}

// Opens the folder without faults, reads what is stored, plays on for a few seconds.
Restart RestartWithoutFaults(const fs::path& dir, uint64_t seed) {
    Restart r;
    std::vector<std::string> lines;
    Ledger ledger;
    LogCapture capture(lines, ledger);
    {
        auto store = platform::SqliteSettingsStore::Open(dir, [](const std::string&) {});
        if (!store) return r;
        r.opened = true;
        r.writable = store->IsWritable();
        r.stored = store->Entries();
        for (const auto& [key, content] : r.stored)
            if (SecurityPlayerPrefs::DecodeContent(content).empty()) r.unreadable.push_back(key);
        SecurityPlayerPrefs::SetStore(store.get());
        r.credit = Decoded("Credit");
        r.winAll = Decoded("WinAll");
        r.playCount = Decoded("PlayCount");
        SecurityPlayerPrefs::SetStore(nullptr);
    }
    {
        DesktopGame game(dir, seed, false);
        SessionRecord ignored;
        for (int i = 0; i < int(6 / FRAME); ++i) game.Frame(ignored, ledger);
        r.creditAfter = Decoded("Credit");
        r.winAllAfter = Decoded("WinAll");
        r.playCountAfter = Decoded("PlayCount");
        r.after = ledger;
    }
    return r;
}

// What the store said during a run, for a failure's message.
std::string StoreLog(const SessionRecord& run) {
    std::string log;
    for (const auto& line : run.log)
        if (line.find("store:") != std::string::npos) log += "\n  " + line;
    return log;
}

std::string Describe(const char* mode, long point) { return std::string(mode) + " at call " + std::to_string(point); }

// A seed whose first paid spin, with START_PLAY_COUNT spins played, brings the free games.
uint64_t SeriesSeed() {
    struct Finder : SpinFixture {
        void TestBody() override {}
        static uint64_t Find() {
            return FindSeed([](const Game& g) { return g._scatter == 1; }, START_PLAY_COUNT, 0);
        }
    };
    static const uint64_t seed = Finder::Find();
    return seed;
}

class StoreFaults : public ::testing::TestWithParam<std::tuple<FaultFiles::Mode, FaultFiles::Fault>> {
protected:
    // The session without faults: its calls counted, its ledger and commits as they should be.
    static const SessionRecord& Baseline(long& calls) {
        static long counted = 0;
        static const SessionRecord record = [] {
            testsupport::TempDir dir;
            FaultFiles::Installed().Disarm();
            SessionRecord r = PlaySession(dir.path(), SeriesSeed());
            counted = FaultFiles::Installed().Calls();
            return r;
        }();
        calls = counted;
        return record;
    }
};

const char* ModeName(FaultFiles::Mode mode) {
    switch (mode) {
        case FaultFiles::Mode::Once: return "that call only";
        case FaultFiles::Mode::FromThenOn: return "that call and all later ones";
        case FaultFiles::Mode::PowerCut: return "power cut";
    }
    return "?";
}

}  // namespace

TEST(StoreFaultsBaseline, TheSessionPlaysItsFreeSeriesAndGiftAndStoresItAll) {
    long calls = 0;
    struct Access : StoreFaults {
        void TestBody() override {}
        using StoreFaults::Baseline;
    };
    const SessionRecord& base = Access::Baseline(calls);
    std::printf("the session makes %ld file calls, %zu commits in %ld frames\n", calls, base.commits.size(),
                base.frames);
    ASSERT_FALSE(base.memoryOnly);
    EXPECT_LT(base.failedCommitFrame, 0);
    EXPECT_LT(base.noticeFrame, 0);
    ASSERT_FALSE(base.commits.empty());
    const Ledger& end = base.commits.back().ledger;
    EXPECT_EQ(end.paid, 2);
    EXPECT_GE(end.drawn - end.paid, 12) << "the free series";
    EXPECT_EQ(end.gifts, 150) << "the hourly gift";
    EXPECT_EQ(base.commits.back().stored, base.final);
}

TEST_P(StoreFaults, EveryCallFailingLeavesTheSavedGameAtOneOfItsCommits) {
    const auto [mode, fault] = GetParam();
    long calls = 0;
    struct Access : StoreFaults {
        void TestBody() override {}
        using StoreFaults::Baseline;
    };
    const SessionRecord& base = Access::Baseline(calls);
    ASSERT_GT(calls, 0);
    const uint64_t seed = SeriesSeed();
    FaultFiles& faults = FaultFiles::Installed();
    long held = 0;
    for (long point = 1; point <= calls; ++point) {
        const std::string where = Describe(ModeName(mode), point);
        const int failuresBefore = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
        testsupport::TempDir dir;
        faults.Arm(point, fault, mode);
        const SessionRecord run = PlaySession(dir.path(), seed);
        if (mode == FaultFiles::Mode::PowerCut) faults.Restore();
        else faults.Disarm();
        const Restart r = RestartWithoutFaults(dir.path(), seed);

        ASSERT_TRUE(r.opened && r.writable) << where;
        EXPECT_TRUE(r.unreadable.empty()) << where << ": " << r.unreadable.size() << " entries do not decode";
        // The stored game is the state of one of the commits the faulty run made.
        const Commit nothingYet;  // before the first commit
        const Commit* match = r.stored.empty() ? &nothingYet : nullptr;
        for (const Commit& c : run.commits)
            if (c.stored == r.stored) match = &c;
        if (!match) {
            ADD_FAILURE() << where << ": the stored game is none of the session's commits (" << r.stored.size()
                          << " entries, " << run.commits.size() << " commits)" << StoreLog(run);
            continue;
        }
        const Ledger& at = match->ledger;
        EXPECT_EQ(r.playCount, START_PLAY_COUNT + int(at.settled.size())) << where;
        EXPECT_EQ(r.credit, START_CREDIT + at.gifts - at.costs + r.winAll) << where;
        // Played on (an unfinished spin settles, a series goes on): every spin is settled
        // once, after those stored, and the credits move only by costs, wins and gifts.
        const Ledger& after = r.after;
        for (size_t i = 0; i < after.settled.size(); ++i)
            EXPECT_EQ(after.settled[i], r.playCount + 1 + int(i)) << where << ": spin settled out of turn";
        EXPECT_EQ(r.playCountAfter, r.playCount + int(after.settled.size())) << where;
        EXPECT_EQ(r.creditAfter, r.credit + after.gifts - after.costs + (r.winAllAfter - r.winAll)) << where;

        // Only a disk that fails every read and write from the start leaves nothing to play
        // from but memory.
        const bool deadDisk = mode == FaultFiles::Mode::PowerCut ||
                              (mode == FaultFiles::Mode::FromThenOn && fault == FaultFiles::Fault::IoError);
        if (!deadDisk) {
            EXPECT_FALSE(run.memoryOnly) << where << StoreLog(run);
        }
        if (run.memoryOnly) {
            EXPECT_EQ(run.noticeFrame, 0) << where << ": the save notice after the first frame";
        }
        if (mode == FaultFiles::Mode::Once) {
            EXPECT_EQ(r.stored, base.final) << where << ": a fault of one call lost part of the session";
        }
        if (mode != FaultFiles::Mode::PowerCut && run.failedCommitFrame >= 0) {
            EXPECT_EQ(run.noticeFrame, run.failedCommitFrame) << where << ": the save notice at the first failed commit";
        }
        if (mode == FaultFiles::Mode::Once && run.failedCommitFrame >= 0) {
            // The next commit stores what was pending.
            EXPECT_EQ(run.afterFailure, 1) << where << ": the commit after the failed one";
        }
        if (::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() == failuresBefore) ++held;
        if (HasFatalFailure()) break;
    }
    std::printf("%s, %s: %ld fault points tried, %ld held\n", ModeName(mode),
                fault == FaultFiles::Fault::DiskFull ? "disk full" : "I/O error", calls, held);
}

namespace {

using Case = std::tuple<FaultFiles::Mode, FaultFiles::Fault>;

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    const FaultFiles::Mode mode = std::get<0>(info.param);
    std::string name = mode == FaultFiles::Mode::Once         ? "ThatCallOnly"
                       : mode == FaultFiles::Mode::FromThenOn ? "ThatCallAndLater"
                                                              : "PowerCut";
    return name + (std::get<1>(info.param) == FaultFiles::Fault::DiskFull ? "DiskFull" : "IoError");
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(EveryPoint, StoreFaults,
                         ::testing::Values(Case{FaultFiles::Mode::Once, FaultFiles::Fault::DiskFull},
                                           Case{FaultFiles::Mode::Once, FaultFiles::Fault::IoError},
                                           Case{FaultFiles::Mode::FromThenOn, FaultFiles::Fault::DiskFull},
                                           Case{FaultFiles::Mode::FromThenOn, FaultFiles::Fault::IoError},
                                           Case{FaultFiles::Mode::PowerCut, FaultFiles::Fault::IoError}),
                         CaseName);
