// One scripted session on the desktop's files (the saved game, the reminders' schedule, the
// games profile, the ad network's consent file) run once per I/O call it makes, with that call
// failing, then restarted without faults. Whatever failed, the restart finds the saved game
// exactly as one of the session's commits left it, every entry readable, the ledger whole;
// a fault of one call only loses nothing; the player was told when progress was not saved.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <thread>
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
#include "engine/Log.h"
#include "platform/notifications/LocalNotificationService.h"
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
    int64_t wins = 0;     // credits won by the spins settled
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
    bool withoutReminders = false;  // the reminders' schedule could not be opened
    std::vector<std::string> log;
};

// The log lines that move the ledger.
void Account(const std::string& line, Ledger& ledger) {
    static const std::regex drawn(R"(spin \d+ drawn: cost (\d+))");
    static const std::regex gift(R"(gift collected: (\d+) credits)");
    static const std::regex settled(R"(spin (\d+) settled: win (\d+))");
    std::smatch m;
    if (std::regex_search(line, m, drawn)) {
        ++ledger.drawn;
        ledger.paid += m[1] != "0";
        ledger.costs += std::stoll(m[1]);
    } else if (std::regex_search(line, m, settled)) {
        ledger.settled.push_back(std::stoi(m[1]));
        ledger.wins += std::stoll(m[2]);
    } else if (std::regex_search(line, m, gift)) {
        ledger.gifts += std::stoll(m[1]);
    }
}

// Every log line of the game and its services goes to `lines` (and into the ledger).
class LogCapture {
public:
    LogCapture(std::vector<std::string>& lines, Ledger& ledger) {
        engine::SetLogSink([&lines, &ledger](engine::LogLevel, const std::string& line) {
            lines.push_back(line);
            Account(line, ledger);
        });
        SecurityPlayerPrefs::SetLog([](const std::string& line) { engine::Log(engine::LogLevel::Info, "store: " + line); });
    }
    ~LogCapture() { engine::SetLogSink(nullptr); }
};

// The desktop game as the program wires it, on the files of one data folder.
class DesktopGame {
public:
    DesktopGame(const fs::path& dir, uint64_t seed, bool firstStart) : _clock(*platform::ParseIsoUtc(START_TIME)) {
        auto log = [](const std::string& line) { engine::Log(engine::LogLevel::Info, "store: " + line); };
        _sqlite = platform::SqliteSettingsStore::Open(dir, log).release();
        memoryOnly = _sqlite == nullptr;
        if (_sqlite) _store.reset(_sqlite);
        else _store = std::make_unique<platform::MemorySettingsStore>();
        SecurityPlayerPrefs::SetStore(_store.get());
        // A player close to free games: the session reaches a series in its first spin.
        if (firstStart) SecurityPlayerPrefs::SetInt("PlayCount", START_PLAY_COUNT);

        _profile = std::make_unique<platform::LocalGamesProfile>(
            platform::GamesProfileFile::Open(dir, [](const std::string& line) { engine::Log(engine::LogLevel::Info, line); }),
            GameGamesCatalog(), "Player");
        if (auto schedule = platform::NotificationSchedule::Open(dir)) {
            _reminders = std::make_unique<platform::LocalNotificationService>(
                std::move(schedule), _clock, platform::LocalNotificationService::PermissionMode::Allowed);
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
    bool hasReminders() const { return _reminders != nullptr; }

    std::unique_ptr<GameHost> host;
    bool memoryOnly = false;

private:
    platform::FakeClock _clock;  // the reminders' clock until the game's exists
    platform::SqliteSettingsStore* _sqlite = nullptr;  // owned by _store
    std::unique_ptr<platform::SettingsStore> _store;
    std::unique_ptr<platform::LocalGamesProfile> _profile;
    std::unique_ptr<platform::LocalNotificationService> _reminders;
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
    return !g.IsSpinning() && !g.IsRunningEffect() && Visible(game, "Spin Button");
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
        record.withoutReminders = !game.hasReminders();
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
        for (int frame = 0; frame < int(300 / FRAME) && !(paid == 2 && g.machine().freeTotal() == 0 && Idle(game)); ++frame) {
            if (Visible(game, "Start Button")) game.Tap("Start Button");
            else if (Visible(game, "Close Button")) game.Tap("Close Button");
            else if (paid < 2 && g.machine().freeTotal() == 0 && Idle(game) && game.Tap("Spin Button")) ++paid;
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
            return FindSeed([](const Machine& g) { return g.scatter() == 1; }, START_PLAY_COUNT, 0);
        }
    };
    static const uint64_t seed = Finder::Find();
    return seed;
}

class StoreFaults : public ::testing::TestWithParam<std::tuple<FaultFiles::Mode, FaultFiles::Fault>> {
protected:
    // The session without faults: its calls counted, its ledger and commits as they should be.
    static const SessionRecord& Baseline(long& calls, std::map<std::string, long>* byFile = nullptr) {
        static long counted = 0;
        static std::map<std::string, long> files;
        static const SessionRecord record = [] {
            testsupport::TempDir dir;
            FaultFiles::Installed().Disarm();
            SessionRecord r = PlaySession(dir.path(), SeriesSeed());
            counted = FaultFiles::Installed().Calls();
            files = FaultFiles::Installed().CallsByFile();
            return r;
        }();
        calls = counted;
        if (byFile) *byFile = files;
        return record;
    }
};

// The prefix of the log lines of the service that keeps `file`; empty for the saved game.
std::string ServiceOf(const std::string& file) {
    if (file == platform::NotificationSchedule::FILE_NAME) return "notifications:";
    if (file == platform::GamesProfileFile::FILE_NAME) return "games profile:";
    if (file == platform::TestAdNetwork::CONSENT_FILE) return "test ads:";
    return "";
}

bool Logged(const SessionRecord& run, const std::string& prefix) {
    for (const auto& line : run.log)
        if (line.find(prefix) != std::string::npos) return true;
    return false;
}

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
    std::map<std::string, long> byFile;
    const SessionRecord& base = Access::Baseline(calls, &byFile);
    std::printf("the session makes %ld file calls, %zu commits in %ld frames\n", calls, base.commits.size(),
                base.frames);
    for (const auto& [file, n] : byFile) std::printf("  %5ld to %s\n", n, file.c_str());
    // Every file the game keeps is under the failing disk.
    for (const char* file : {platform::SqliteSettingsStore::FILE_NAME, platform::NotificationSchedule::FILE_NAME,
                             platform::GamesProfileFile::FILE_NAME, platform::TestAdNetwork::CONSENT_FILE})
        EXPECT_GT(byFile[file], 0) << file;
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
        const std::string failedFile = faults.FirstFailedFile();  // empty when no call failed
        const std::string failedCall = faults.FirstFailedCall();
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
        // Credit = start − stakes + wins of the spins settled (+ the gift).
        EXPECT_EQ(r.credit, START_CREDIT + at.gifts - at.costs + at.wins) << where;
        EXPECT_EQ(r.winAll, at.wins) << where;
        // Played on (an unfinished spin settles, a series goes on): every spin is settled
        // once, after those stored, and the credits move only by costs, wins and gifts.
        const Ledger& after = r.after;
        for (size_t i = 0; i < after.settled.size(); ++i)
            EXPECT_EQ(after.settled[i], r.playCount + 1 + int(i)) << where << ": spin settled out of turn";
        EXPECT_EQ(r.playCountAfter, r.playCount + int(after.settled.size())) << where;
        EXPECT_EQ(r.creditAfter, r.credit + after.gifts - after.costs + after.wins) << where;
        EXPECT_EQ(r.winAllAfter, r.winAll + after.wins) << where;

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
        const std::string service = ServiceOf(failedFile);
        if (mode == FaultFiles::Mode::Once && !service.empty()) {
            // A fault in another file of the game is that service's to log; the saved game
            // never hears of it.
            EXPECT_LT(run.failedCommitFrame, 0) << where << " (" << failedCall << ")";
            EXPECT_LT(run.noticeFrame, 0) << where << " (" << failedCall << "): the save notice";
            EXPECT_TRUE(Logged(run, service)) << where << " (" << failedCall << ") not logged";
            // One failed call does not cost the run its reminders or its profile.
            EXPECT_FALSE(Logged(run, "kept in memory for this run")) << where << " (" << failedCall << ")";
            EXPECT_FALSE(run.withoutReminders) << where << " (" << failedCall << ")";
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

// A full disk at start: the saved game is read without making any new file, played from with
// the save notice, and stored as soon as there is room again. On the failing disk of the
// tests, and on a real file system that fills up (a small tmpfs in a namespace of its own).
namespace {

// How the game left its saved game before the disk filled up.
enum class Left {
    Closed,  // closed: the database alone, its log folded in
    Killed,  // killed while playing: the database with its log beside it
};
enum class Disk { FailingLayer, SmallTmpfs };
void PrintTo(Left left, std::ostream* os) { *os << (left == Left::Closed ? "closed" : "killed"); }
void PrintTo(Disk disk, std::ostream* os) { *os << (disk == Disk::FailingLayer ? "failing layer" : "small tmpfs"); }

// What a start on a full disk did. Plain data: on the tmpfs it comes back from a child process.
struct FullStart {
    int64_t saved = -1;         // the Credit the saved game holds
    bool memoryOnly = true;     // the start kept nothing at all
    int64_t read = -1;          // the Credit the start plays from
    long noticeFrame = -1;      // the first frame the save notice was on screen
    int64_t played = -1;        // the Credit after a paid spin on the full disk
    bool pendingWhileFull = false;
    bool storedOnceFreed = false;
    int64_t stored = -1;        // the Credit stored then, as the next start reads it
    char problem[240] = "";     // a step of the test that could not be done
};

constexpr uint64_t FULL_DISK_SEED = 11;

// The Credit stored in dir, read as a start does.
int64_t StoredCredit(const fs::path& dir) {
    auto store = platform::SqliteSettingsStore::Open(dir, [](const std::string&) {});
    if (!store) return -1;
    SecurityPlayerPrefs::SetStore(store.get());
    const int64_t credit = Decoded("Credit");
    SecurityPlayerPrefs::SetStore(nullptr);
    return credit;
}

// Plays until one paid spin (and a series it brings) is over; false when none could start.
bool PlayOnePaidSpin(DesktopGame& game, SessionRecord& record, Ledger& ledger) {
    const Game& g = game.host->game();
    bool tapped = false;
    for (int frame = 0; frame < int(300 / FRAME); ++frame) {
        if (tapped && g.machine().freeTotal() == 0 && Idle(game)) return true;
        if (Visible(game, "Start Button")) game.Tap("Start Button");
        else if (Visible(game, "Close Button")) game.Tap("Close Button");
        else if (!tapped && Idle(game)) tapped = game.Tap("Spin Button");
        game.Frame(record, ledger);
    }
    return false;
}

// Makes a saved game under root, left as `left` says, fills the disk (`fill`: empty, or why it
// could not), starts on it, spins, frees the disk (`free`) and plays on until it is stored.
FullStart StartOnAFullDisk(const fs::path& root, Left left, const std::function<std::string()>& fill,
                           const std::function<void()>& free) {
    FullStart out;
    auto problem = [&out](const std::string& what) {
        std::snprintf(out.problem, sizeof out.problem, "%s", what.c_str());
        return out;
    };
    std::vector<std::string> lines;
    Ledger ledger;
    LogCapture capture(lines, ledger);
    const fs::path first = root / "first", dir = root / "game";
    {
        DesktopGame game(first, FULL_DISK_SEED, true);
        SessionRecord record;
        for (int i = 0; i < 3; ++i) game.Frame(record, ledger);
        game.Tap("Consent Button");
        if (!PlayOnePaidSpin(game, record, ledger)) return problem("no paid spin on the first start");
        if (left == Left::Killed) {
            // A kill leaves the files as they stand between two frames (the shared-memory
            // index dies with the process).
            std::error_code ec;
            fs::create_directories(dir, ec);
            for (const auto& entry : fs::directory_iterator(first, ec))
                if (entry.is_regular_file() && entry.path().string().find("-shm") == std::string::npos)
                    fs::copy_file(entry.path(), dir / entry.path().filename(), ec);
            if (ec) return problem("could not copy the running game's files: " + ec.message());
        }
    }
    std::error_code ec;
    if (left == Left::Closed) fs::rename(first, dir, ec);
    else fs::remove_all(first, ec);
    const bool hasLog = fs::exists(dir / (std::string(platform::SqliteSettingsStore::FILE_NAME) + "-wal"));
    if (hasLog != (left == Left::Killed)) return problem(hasLog ? "a closed game left its log" : "a killed game left no log");
    out.saved = StoredCredit(dir);
    if (const std::string why = fill(); !why.empty()) return problem(why);
    {
        DesktopGame game(dir, FULL_DISK_SEED, false);
        SessionRecord record;
        out.memoryOnly = game.memoryOnly;
        out.read = Decoded("Credit");
        game.Frame(record, ledger);
        if (!PlayOnePaidSpin(game, record, ledger)) {
            free();
            return problem("no paid spin on the full disk");
        }
        out.noticeFrame = record.noticeFrame;
        out.played = Decoded("Credit");
        platform::SqliteSettingsStore* store = game.sqlite();
        out.pendingWhileFull = store && store->HasPendingChanges();
        free();
        // A file that keeps refusing is tried again at most once a second: play on for as
        // long as that takes, bounded.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (store && store->HasPendingChanges() && std::chrono::steady_clock::now() < deadline) {
            game.Frame(record, ledger);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        out.storedOnceFreed = store && !store->HasPendingChanges();
    }
    out.stored = StoredCredit(dir);
    return out;
}

// Runs `body` in a child process that has its own user and mount namespaces and a tmpfs of
// `size` mounted on `at`. The reason, when no such file system can be made here.
std::optional<std::string> InSmallTmpfs(const fs::path& at, const char* size,
                                        const std::function<FullStart(const fs::path&)>& body, FullStart& result) {
    struct Reply {
        char setup[240];  // empty when the tmpfs was mounted
        FullStart result;
    };
    // A child of a process with other threads could find their locks taken for good; ctest
    // runs each test in a process of its own.
    std::error_code ec;
    const auto tasks = std::distance(fs::directory_iterator("/proc/self/task", ec), fs::directory_iterator());
    if (ec || tasks != 1) return "other threads run in this test program (run the test alone, as ctest does)";
    int channel[2];
    if (::pipe(channel) != 0) return std::string("no pipe: ") + std::strerror(errno);
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    const pid_t child = ::fork();
    if (child < 0) return std::string("no fork: ") + std::strerror(errno);
    if (child == 0) {
        ::close(channel[0]);
        Reply reply{};
        auto write = [](const char* file, const std::string& text) {
            std::ofstream out(file);
            out << text;
            return bool(out.flush());
        };
        auto setupFailed = [&](const char* step) {
            std::snprintf(reply.setup, sizeof reply.setup, "%s: %s", step, std::strerror(errno));
        };
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            setupFailed("no user and mount namespace of our own (unshare)");
        } else if (!write("/proc/self/setgroups", "deny") ||
                   !write("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
                   !write("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
            setupFailed("no user id in the namespace");
        } else if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            setupFailed("mounts not private");
        } else if (::mount("tmpfs", at.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, (std::string("size=") + size).c_str()) != 0) {
            setupFailed("no tmpfs");
        } else {
            reply.result = body(at);
        }
        const char* bytes = reinterpret_cast<const char*>(&reply);
        for (size_t done = 0; done < sizeof reply;) {
            const ssize_t n = ::write(channel[1], bytes + done, sizeof reply - done);
            if (n <= 0) break;
            done += size_t(n);
        }
        ::_exit(0);  // nothing of the test program's own exit
    }
    ::close(channel[1]);
    Reply reply{};
    size_t got = 0;
    char* bytes = reinterpret_cast<char*>(&reply);
    while (got < sizeof reply) {
        const ssize_t n = ::read(channel[0], bytes + got, sizeof reply - got);
        if (n <= 0) break;
        got += size_t(n);
    }
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (got != sizeof reply) {
        std::snprintf(result.problem, sizeof result.problem, "the child on the tmpfs %s",
                      WIFSIGNALED(status) ? ("died of signal " + std::to_string(WTERMSIG(status))).c_str()
                                          : "gave no answer");
        return std::nullopt;
    }
    if (reply.setup[0]) return std::string(reply.setup);
    result = reply.result;
    return std::nullopt;
}

// Fills the file system of dir to its last byte with one file; empty, or why it could not.
std::string FillUp(const fs::path& filler) {
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return std::string("cannot make the filler: ") + std::strerror(errno);
    std::vector<char> block(64 * 1024, 'x');
    for (size_t size = block.size(); size > 0;) {
        if (::write(fd, block.data(), size) < 0) {
            if (errno != ENOSPC) break;
            size /= 2;  // the last bytes
        }
    }
    const bool full = errno == ENOSPC;
    ::close(fd);
    return full ? std::string() : std::string("the filler stopped before the disk was full: ") + std::strerror(errno);
}

using FullDiskCase = std::tuple<Disk, Left>;

class FullDiskAtStart : public ::testing::TestWithParam<FullDiskCase> {};

std::string FullDiskCaseName(const ::testing::TestParamInfo<FullDiskCase>& info) {
    return std::string(std::get<0>(info.param) == Disk::FailingLayer ? "FailingLayer" : "SmallTmpfs") +
           (std::get<1>(info.param) == Left::Closed ? "AfterAClose" : "AfterAKill");
}

}  // namespace

TEST_P(FullDiskAtStart, TheSavedGameIsPlayedWithTheNoticeAndStoredOnceThereIsRoom) {
    const auto [disk, left] = GetParam();
    testsupport::TempDir dir;
    FullStart s;
    if (disk == Disk::FailingLayer) {
        FaultFiles& faults = FaultFiles::Installed();
        s = StartOnAFullDisk(
            dir.path(), left,
            [&] {
                faults.Arm(1, FaultFiles::Fault::DiskFull, FaultFiles::Mode::FromThenOn);
                return std::string();
            },
            [&] { faults.Disarm(); });
        faults.Disarm();
    } else {
        const fs::path filler = dir.path() / "filler";
        if (auto why = InSmallTmpfs(dir.path(), "2m",
                                    [&](const fs::path& root) {
                                        return StartOnAFullDisk(
                                            root, left, [&] { return FillUp(filler); },
                                            [&] { fs::remove(filler); });
                                    },
                                    s)) {
            std::printf("skipped: no small file system of our own here: %s\n", why->c_str());
            GTEST_SKIP() << why->c_str();
        }
    }
    ASSERT_STREQ(s.problem, "");
    ASSERT_GT(s.saved, 0);
    EXPECT_FALSE(s.memoryOnly) << "the start could not even read the saved game";
    EXPECT_EQ(s.read, s.saved) << "the start plays from the saved game";
    EXPECT_EQ(s.noticeFrame, 0) << "the save notice at the first frame";
    EXPECT_NE(s.played, s.read) << "the spin on the full disk moves the credit";
    EXPECT_TRUE(s.pendingWhileFull);
    EXPECT_TRUE(s.storedOnceFreed) << "stored once there was room";
    EXPECT_EQ(s.stored, s.played);
}

INSTANTIATE_TEST_SUITE_P(Disks, FullDiskAtStart,
                         ::testing::Combine(::testing::Values(Disk::FailingLayer, Disk::SmallTmpfs),
                                            ::testing::Values(Left::Closed, Left::Killed)),
                         FullDiskCaseName);
