// The saved game on disk: one running game per data folder, and --dump-store that reads it
// without changing it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "StoreFiles.h"
#include "TestSupport.h"

using testsupport::Listing;
using testsupport::ReadFile;
using testsupport::Quote;
using testsupport::TempDir;
namespace fs = std::filesystem;

namespace {

std::string Game(const std::string& args) { return std::string(VORTALUX_BINARY) + " " + args; }

std::string DumpCommand(const fs::path& dir) { return Game("--data-dir " + Quote(dir.string()) + " --dump-store"); }

// True while some process holds the folder's game lock.
bool LockHeld(const fs::path& dir) {
    const int fd = open((dir / "vortalux.lock").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
    close(fd);
    return held;
}

pid_t SpawnQuiet(const std::vector<std::string>& args, const std::string& errFile) {
    return testsupport::Spawn(args, "/dev/null", errFile);
}

}  // namespace

TEST(SavedGame, ASecondGameOnTheSameFolderIsRefusedWhileReadersStillWork) {
    TempDir work;
    const fs::path data = work.path() / "data";
    const auto script = work.path() / "long.txt";
    std::ofstream(script) << "tap Allow Button\ntap Spin Button\nwait 86400\n";  // the first start's question first
    const auto errFile = (work.path() / "first.err").string();
    pid_t first = SpawnQuiet({VORTALUX_BINARY, "--headless", "--seed", "1", "--now", "2026-12-23T09:00:00Z",
                              "--data-dir", data.string(), "--script", script.string()},
                             errFile);
    bool held = false;
    for (int i = 0; i < 500 && !(held = LockHeld(data)); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(held) << "the first game never took its lock";
    // Let it settle its spin.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    auto second = testsupport::Run(Game("--headless --frames 5 --data-dir " + Quote(data.string())));
    EXPECT_EQ(second.status, 1);
    EXPECT_NE(second.err.find("VORTALUX is already running with this saved game\n"), std::string::npos) << second.err;

    // A reader beside the running game.
    auto dump = testsupport::Run(DumpCommand(data));
    EXPECT_EQ(dump.status, 0) << dump.err;
    EXPECT_NE(dump.out.find("\"OpenCount\": \"1\""), std::string::npos) << dump.out;

    // SIGTERM ends the run at once, storing what is pending; the reader did not get in its way.
    const auto asked = std::chrono::steady_clock::now();
    kill(first, SIGTERM);
    int status = 0;
    waitpid(first, &status, 0);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_LT(took, 2.0);
    EXPECT_EQ(ReadFile(errFile).find("could not store"), std::string::npos) << ReadFile(errFile);
    EXPECT_FALSE(LockHeld(data));
    const auto stored = testsupport::ReadStore(data.string(), {"PlayCount", "UnfinishedSpin"});
    EXPECT_EQ(stored.count("PlayCount"), 1u);
    EXPECT_EQ(stored.count("UnfinishedSpin"), 0u);

    // Once it has ended, the folder is free again.
    EXPECT_EQ(testsupport::Run(Game("--headless --frames 2 --data-dir " + Quote(data.string()))).status, 0);
}

TEST(DumpStore, AMissingFolderOrADamagedFileIsReportedAndLeftAsItWas) {
    TempDir work;
    // A mistyped folder: not created, one line, status 1.
    const fs::path missing = work.path() / "no-such-folder";
    auto r = testsupport::Run(DumpCommand(missing));
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_FALSE(fs::exists(missing));

    // A folder without a saved game: the same, and the folder stays empty.
    const fs::path empty = work.path() / "empty";
    fs::create_directories(empty);
    r = testsupport::Run(DumpCommand(empty));
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Listing(empty).empty());

    // A damaged file: not moved aside, not rewritten.
    const fs::path damaged = work.path() / "damaged";
    fs::create_directories(damaged);
    std::ofstream(damaged / "prefs.sqlite3", std::ios::binary) << "SQLite format 3" << '\0' << std::string(4000, 'x');
    const std::string before = ReadFile(damaged / "prefs.sqlite3");
    r = testsupport::Run(DumpCommand(damaged));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(Listing(damaged), std::vector<std::string>{"prefs.sqlite3"});
    EXPECT_EQ(ReadFile(damaged / "prefs.sqlite3"), before);
}

TEST(DumpStore, KeepsTheJournalModeAndShowsForeignEntriesApartAndEscaped) {
    TempDir work;
    const fs::path data = work.path() / "data";
    testsupport::PrepareStore(data.string(), {{"Credit", "777777"}});
    {
        // Entries the game never writes: one under the plain name of a game key, one whose
        // name and content are not UTF-8; and the file switched to a rollback journal.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((data / "prefs.sqlite3").c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "PRAGMA journal_mode=DELETE;"
                               "INSERT INTO prefs VALUES ('Credit', 'raw');"
                               "INSERT INTO prefs VALUES (CAST(X'FF22' AS TEXT), CAST(X'C328' AS TEXT));",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    const std::string before = ReadFile(data / "prefs.sqlite3");
    ASSERT_EQ(before[18], 1);  // rollback journal (2 = write-ahead log)

    auto r = testsupport::Run(DumpCommand(data));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "{\n"
              "  \"Credit\": \"777777\",\n"
              "  \"other entries\": [\n"
              "    {\"name\": \"Credit\", \"value\": null},\n"
              "    {\"name\": \"\\ufffd\\\"\", \"nameHex\": \"ff22\", \"value\": null}\n"
              "  ]\n"
              "}\n");
    EXPECT_EQ(ReadFile(data / "prefs.sqlite3"), before);
    EXPECT_EQ(Listing(data), std::vector<std::string>{"prefs.sqlite3"});
}

TEST(SavedGame, ThePlayerIsToldOnScreenWhenProgressCantBeSaved) {
    TempDir work;
    std::ofstream(work.path() / "a file") << "x";
    struct Case {
        fs::path data;
        bool told;
    };
    for (const Case& c : {Case{work.path() / "a file" / "data", true}, Case{work.path() / "data", false}}) {
        SCOPED_TRACE(c.data.string());
        const fs::path scene = work.path() / "scene.json";
        auto r = testsupport::Run(Game("--headless --frames 3 --now 2026-12-23T09:00:00Z --data-dir " +
                                       Quote(c.data.string()) + " --dump-scene " + Quote(scene.string())));
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string tree = ReadFile(scene);
        EXPECT_EQ(tree.find("\"text\": \"PROGRESS CAN'T BE SAVED RIGHT NOW\"") != std::string::npos, c.told);
    }
}

// The lock can't be taken from a running game: --backup refuses every file of its data
// folder (the lock file among them), and even a lock file replaced from outside leaves the
// folder held, so a second game is still refused.
TEST(SavedGame, TheRunningGamesLockSurvivesBackupsOntoItsFilesAndAReplacedLockFile) {
    TempDir work;
    const fs::path data = work.path() / "data";
    const auto script = work.path() / "long.txt";
    std::ofstream(script) << "tap Allow Button\ntap Spin Button\nwait 86400\n";
    pid_t first = SpawnQuiet({VORTALUX_BINARY, "--headless", "--seed", "1", "--now", "2026-12-23T09:00:00Z",
                              "--data-dir", data.string(), "--script", script.string()},
                             (work.path() / "first.err").string());
    bool held = false;
    for (int i = 0; i < 500 && !(held = LockHeld(data)); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(held) << "the first game never took its lock";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    auto refusedSecond = [&data] {
        const auto second = testsupport::Run(Game("--headless --frames 5 --data-dir " + Quote(data.string())));
        EXPECT_EQ(second.status, 1);
        EXPECT_NE(second.err.find("VORTALUX is already running with this saved game\n"), std::string::npos) << second.err;
    };
    std::vector<std::string> files = Listing(data);
    ASSERT_NE(std::find(files.begin(), files.end(), "vortalux.lock"), files.end());
    files.push_back("a-new-name.sqlite3");  // nor a new name there
    for (const std::string& name : files) {
        SCOPED_TRACE(name);
        const auto before = Listing(data);
        const auto r = testsupport::Run(Game("--data-dir " + Quote(data.string()) + " --backup " + Quote((data / name).string())));
        EXPECT_EQ(r.status, 2) << r.out;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_TRUE(r.err.find("lies in the game's data folder") != std::string::npos ||
                    r.err.find("of the saved game itself") != std::string::npos ||
                    r.err.find("is the saved game itself") != std::string::npos)
            << r.err;
        EXPECT_EQ(Listing(data), before);
        refusedSecond();
    }

    // A lock file moved over from outside the game: the folder itself is still held.
    std::ofstream(work.path() / "other.lock") << "";
    fs::rename(work.path() / "other.lock", data / "vortalux.lock");
    refusedSecond();

    kill(first, SIGTERM);
    EXPECT_EQ(testsupport::Wait(first), 0);
    EXPECT_EQ(testsupport::Run(Game("--headless --frames 2 --data-dir " + Quote(data.string()))).status, 0);
}

// A folder where the saved game's log goes holds no log: the saved game is read without it,
// by --dump-store (which says so) and by the game, which plays from it without writing and
// says why, instead of starting over from the defaults.
TEST(SavedGame, AFolderWhereTheLogGoesIsReadWithoutAndNothingIsWritten) {
    TempDir work;
    const fs::path data = work.path() / "data";
    ASSERT_EQ(testsupport::Run(Game("--headless --frames 3 --now 2026-12-23T09:00:00Z --data-dir " + Quote(data.string()))).status, 0);
    ASSERT_FALSE(fs::exists(data / "prefs.sqlite3-wal"));
    const std::string saved = ReadFile(data / "prefs.sqlite3");
    fs::create_directory(data / "prefs.sqlite3-wal");

    auto dump = testsupport::Run(DumpCommand(data));
    EXPECT_EQ(dump.status, 0) << dump.err;
    EXPECT_NE(dump.out.find("\"OpenCount\": \"1\""), std::string::npos) << dump.out;
    EXPECT_EQ(std::count(dump.err.begin(), dump.err.end(), '\n'), 1) << dump.err;
    EXPECT_NE(dump.err.find("prefs.sqlite3-wal is a folder"), std::string::npos) << dump.err;
    EXPECT_NE(dump.err.find("read without it"), std::string::npos) << dump.err;

    const auto played = testsupport::Run(Game("--headless --frames 3 --now 2026-12-23T09:00:00Z --data-dir " + Quote(data.string())));
    EXPECT_EQ(played.status, 0) << played.err;
    EXPECT_NE(played.err.find("prefs.sqlite3-wal is a folder"), std::string::npos) << played.err;
    EXPECT_NE(played.err.find("playing from its"), std::string::npos) << played.err;
    EXPECT_EQ(played.err.find("playing from memory"), std::string::npos) << played.err;
    EXPECT_TRUE(ReadFile(data / "prefs.sqlite3") == saved) << "the saved game was written";
    EXPECT_TRUE(fs::is_directory(data / "prefs.sqlite3-wal"));

    fs::remove(data / "prefs.sqlite3-wal");
    dump = testsupport::Run(DumpCommand(data));
    EXPECT_EQ(dump.status, 0) << dump.err;
    EXPECT_NE(dump.out.find("\"OpenCount\": \"1\""), std::string::npos) << dump.out;
}
