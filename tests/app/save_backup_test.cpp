// --backup FILE: a copy of the saved game in one file, as of one commit, also while a game
// plays on it; a FILE that is no place for it, or a saved game that can't be read, is one
// clear line and nothing written.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/store/SqliteSettingsStore.h"

using testsupport::Listing;
using testsupport::ReadFile;
using testsupport::Quote;
using testsupport::TempDir;
namespace fs = std::filesystem;

namespace {

testsupport::RunResult Backup(const fs::path& dataDir, const std::string& target) {
    return testsupport::Run(std::string(VORTALUX_BINARY) + " --data-dir " + Quote(dataDir.string()) + " --backup " +
                            Quote(target));
}

int Lines(const std::string& text) { return int(std::count(text.begin(), text.end(), '\n')); }

// The saved game's entries as the game reads them from a data folder.
std::map<std::string, std::string> Entries(const fs::path& dataDir) {
    return platform::SqliteSettingsStore::ReadOnly(dataDir).entries;
}

// A game's store on dataDir holding the entries, committed one by one (each its own commit,
// left in the write-ahead log).
std::unique_ptr<platform::SqliteSettingsStore> PlayingStore(const fs::path& dataDir,
                                                            const std::map<std::string, std::string>& entries) {
    auto store = platform::SqliteSettingsStore::Open(dataDir, [](const std::string&) {});
    if (!store) return store;
    for (const auto& [key, value] : entries) {
        store->SetString(key, value);
        store->Commit();
    }
    return store;
}

// A game playing on a data folder in a process of its own, as a running game does (SQLite's
// locks are the process's: a test that opened the file itself would drop them): it commits
// the entries one by one, then each entry it is given, until it is let go.
class PlayingGame {
public:
    PlayingGame(const fs::path& dataDir, const std::map<std::string, std::string>& entries) {
        int toGame[2], fromGame[2];
        if (::pipe(toGame) != 0 || ::pipe(fromGame) != 0) return;
        _pid = ::fork();
        if (_pid == 0) {
            ::close(toGame[1]);
            ::close(fromGame[0]);
            auto store = PlayingStore(dataDir, entries);
            char ok = store && !store->HasPendingChanges() ? 'y' : 'n';
            (void)!::write(fromGame[1], &ok, 1);
            std::string line;
            char c;
            while (::read(toGame[0], &c, 1) == 1) {
                if (c != '\n') {
                    line += c;
                    continue;
                }
                const size_t eq = line.find('=');
                store->SetString(line.substr(0, eq), line.substr(eq + 1));
                ok = store->Commit() ? 'y' : 'n';
                (void)!::write(fromGame[1], &ok, 1);
                line.clear();
            }
            store.reset();
            ::_exit(0);
        }
        ::close(toGame[0]);
        ::close(fromGame[1]);
        _to = toGame[1];
        _from = fromGame[0];
        _started = Answer();
    }
    ~PlayingGame() {
        if (_to >= 0) ::close(_to);
        if (_pid > 0) ::waitpid(_pid, nullptr, 0);
        if (_from >= 0) ::close(_from);
    }
    bool Started() const { return _started; }
    // Sets and commits one entry; true when committed.
    bool Commit(const std::string& key, const std::string& value) {
        const std::string line = key + "=" + value + "\n";
        return ::write(_to, line.data(), line.size()) == ssize_t(line.size()) && Answer();
    }

private:
    bool Answer() {
        char ok = 0;
        return ::read(_from, &ok, 1) == 1 && ok == 'y';
    }
    pid_t _pid = -1;
    int _to = -1, _from = -1;
    bool _started = false;
};

struct CloseDb {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Db = std::unique_ptr<sqlite3, CloseDb>;

Db OpenRaw(const fs::path& file) {
    sqlite3* raw = nullptr;
    sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    return Db(raw);
}

int Exec(sqlite3* db, const std::string& sql) { return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr); }

}  // namespace

// The copy of a playing game holds exactly its last commit, what the log holds included
// (the database file alone does not), and not a write still under way; put in place as
// prefs.sqlite3 of another folder it is the same saved game, and the copy is one file.
TEST(SaveBackup, ACopyBesideAPlayingGameHoldsItsLastCommitAndIsTheSavedGameElsewhere) {
    TempDir dir;
    const fs::path data = dir.path() / "data", save = data / "prefs.sqlite3";
    const std::map<std::string, std::string> committed = {{"Credit", "1234"}, {"PlayCount", "17"}, {"hourly", "x"}};
    PlayingGame game(data, committed);
    ASSERT_TRUE(game.Started());
    ASSERT_GT(fs::file_size(fs::path(save.string() + "-wal")), 0u);  // the commits lie in the log
    fs::create_directories(dir.path() / "alone");
    fs::copy_file(save, dir.path() / "alone" / "prefs.sqlite3");
    ASSERT_NE(Entries(dir.path() / "alone"), committed);  // the file alone is not the saved game

    // Another writer's transaction under way while the copy is made: not in the copy.
    Db writer = OpenRaw(save);
    ASSERT_EQ(Exec(writer.get(), "BEGIN IMMEDIATE; INSERT INTO prefs VALUES ('Credit2', '999999')"), SQLITE_OK);

    const fs::path copy = dir.path() / "copy.sqlite3";
    const auto r = Backup(data, copy.string());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "saved game copied to \"" + copy.string() + "\" (3 entries)\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"alone", "copy.sqlite3", "data"}));
    const std::string bytes = ReadFile(copy);
    ASSERT_GE(bytes.size(), 100u);
    EXPECT_EQ(bytes.substr(0, 16), std::string("SQLite format 3\0", 16));
    EXPECT_EQ(int(bytes[18]), 1);  // the rollback journal's mode: a file that needs no log beside it
    EXPECT_EQ(int(bytes[19]), 1);
    ASSERT_EQ(Exec(writer.get(), "ROLLBACK"), SQLITE_OK);

    const fs::path moved = dir.path() / "moved";
    fs::create_directories(moved);
    fs::copy_file(copy, moved / "prefs.sqlite3");
    EXPECT_EQ(Entries(moved), committed);
    auto reopened = platform::SqliteSettingsStore::Open(moved, [](const std::string&) {});
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->GetString("Credit"), "1234");
    EXPECT_TRUE(reopened->IsWritable());

    // The game went on meanwhile: its next commit is its own, and a second copy replaces the
    // first whole.
    ASSERT_TRUE(game.Commit("Credit", "1300"));
    const auto again = Backup(data, copy.string());
    EXPECT_EQ(again.status, 0) << again.err;
    reopened.reset();  // the game there closed: its folder holds prefs.sqlite3 alone again
    ASSERT_EQ(Listing(moved), std::vector<std::string>{"prefs.sqlite3"});
    fs::copy_file(copy, moved / "prefs.sqlite3", fs::copy_options::overwrite_existing);
    EXPECT_EQ(Entries(moved).at("Credit"), "1300");
}

// A program that holds the saved game with SQLite's exclusive locking (a game reads it so,
// for a moment, when it starts on a full disk; a database tool may hold it longer): the copy
// waits a moment, then says so in one line.
TEST(SaveBackup, AProgramThatKeepsTheSavedGameToItselfGetsOneClearLineAndNoCopy) {
    TempDir dir;
    const fs::path data = dir.path() / "data";
    PlayingStore(data, {{"Credit", "500"}}).reset();
    Db alone = OpenRaw(data / "prefs.sqlite3");
    ASSERT_EQ(Exec(alone.get(), "PRAGMA locking_mode=EXCLUSIVE; SELECT count(*) FROM prefs"), SQLITE_OK);
    ASSERT_EQ(Exec(alone.get(), "BEGIN IMMEDIATE; COMMIT"), SQLITE_OK);  // the lock is held from here

    const auto begun = std::chrono::steady_clock::now();
    const auto r = Backup(data, (dir.path() / "copy.sqlite3").string());
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(30));  // it never hangs
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(Lines(r.err), 1) << r.err;
    EXPECT_NE(r.err.find("vortalux: no backup made: the saved game is locked by a program that keeps it to itself"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"data"});

    alone.reset();
    EXPECT_EQ(Backup(data, (dir.path() / "copy.sqlite3").string()).status, 0);
}

// A FILE that is no place for the copy: status 2 and one line saying why, nothing written
// anywhere, the saved game as it was.
TEST(SaveBackup, AFileThatIsNoPlaceForTheCopyIsOneLineAndNothingWritten) {
    struct Case {
        const char* what;
        std::function<std::string(const fs::path& root, const fs::path& save)> target;  // made ready, as given
        const char* said;
    };
    const Case cases[] = {
        {"a folder", [](const fs::path& root, const fs::path&) { return (root / "out").string(); }, "is a folder"},
        {"a folder's name with a slash", [](const fs::path& root, const fs::path&) { return (root / "out").string() + "/"; },
         "names a folder"},
        {"the saved game", [](const fs::path&, const fs::path& save) { return save.string(); }, "is the saved game itself"},
        {"the saved game by another spelling",
         [](const fs::path& root, const fs::path&) { return (root / "out" / ".." / "data" / "." / "prefs.sqlite3").string(); },
         "is the saved game itself"},
        {"the saved game through a linked folder",
         [](const fs::path& root, const fs::path&) {
             fs::create_directory_symlink(root / "data", root / "link");
             return (root / "link" / "prefs.sqlite3").string();
         },
         "is the saved game itself"},
        {"a hard link to the saved game",
         [](const fs::path& root, const fs::path& save) {
             fs::create_hard_link(save, root / "out" / "hard.sqlite3");
             return (root / "out" / "hard.sqlite3").string();
         },
         "is the saved game itself"},
        {"the saved game's log", [](const fs::path&, const fs::path& save) { return save.string() + "-wal"; },
         "is a file of the saved game itself"},
        {"a symbolic link",
         [](const fs::path& root, const fs::path&) {
             fs::create_symlink(root / "out" / "elsewhere", root / "out" / "copy.sqlite3");
             return (root / "out" / "copy.sqlite3").string();
         },
         "is a symbolic link"},
        {"a FIFO",
         [](const fs::path& root, const fs::path&) {
             EXPECT_EQ(::mkfifo((root / "out" / "fifo").c_str(), 0600), 0);
             return (root / "out" / "fifo").string();
         },
         "is not a regular file"},
        {"no such folder", [](const fs::path& root, const fs::path&) { return (root / "none" / "copy.sqlite3").string(); },
         "no folder"},
        {"a log beside it",
         [](const fs::path& root, const fs::path&) {
             std::ofstream(root / "out" / "copy.sqlite3-wal") << "an old log";
             return (root / "out" / "copy.sqlite3").string();
         },
         "copy.sqlite3-wal\" lies beside it and would be read as part of the copy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path data = dir.path() / "data", save = data / "prefs.sqlite3";
        PlayingStore(data, {{"Credit", "700"}}).reset();
        fs::create_directories(dir.path() / "out");
        const std::string target = c.target(dir.path(), save);
        const std::string saveBytes = ReadFile(save);
        const auto dataBefore = Listing(data), outBefore = Listing(dir.path() / "out");

        const auto r = Backup(data, target);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(Lines(r.err), 1) << r.err;
        EXPECT_EQ(r.err.rfind("vortalux: --backup: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(ReadFile(save), saveBytes);
        EXPECT_EQ(Listing(data), dataBefore);
        EXPECT_EQ(Listing(dir.path() / "out"), outBefore);
    }
}

// No saved game, or one that is no database: status 1, one line, nothing made.
TEST(SaveBackup, NoSavedGameOrAnUnreadableOneIsOneLineAndNoCopy) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& data)> make;
        const char* said;
    };
    const Case cases[] = {
        {"no data folder", [](const fs::path&) {}, "no saved game in"},
        {"a data folder without a saved game", [](const fs::path& data) { fs::create_directories(data); },
         "no saved game in"},
        {"a saved game that is no database",
         [](const fs::path& data) {
             fs::create_directories(data);
             std::ofstream(data / "prefs.sqlite3") << std::string(4096, 'x');
         },
         "file is not a database"},
        {"a database without the saved game's table",
         [](const fs::path& data) {
             fs::create_directories(data);
             sqlite3* raw = nullptr;
             sqlite3_open((data / "prefs.sqlite3").c_str(), &raw);
             Exec(raw, "CREATE TABLE other (a)");
             sqlite3_close(raw);
         },
         "no saved game's table"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path data = dir.path() / "data";
        c.make(data);
        const bool hadFolder = fs::exists(data);
        const auto r = Backup(data, (dir.path() / "copy.sqlite3").string());
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(Lines(r.err), 1) << r.err;
        EXPECT_EQ(r.err.rfind("vortalux: no backup made: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir.path() / "copy.sqlite3"));
        EXPECT_EQ(fs::exists(data), hadFolder);
        if (hadFolder) {
            EXPECT_FALSE(fs::exists(data / "prefs.sqlite3") && fs::file_size(data / "prefs.sqlite3") == 0);
        }
        const auto names = Listing(dir.path());
        EXPECT_EQ(names, hadFolder ? std::vector<std::string>{"data"} : std::vector<std::string>{});
    }
}

// A log or journal beside an empty saved game, which SQLite would delete as it reads the file,
// is left as it is: one line, no copy, as the game itself keeps such a log aside.
TEST(SaveBackup, ALogBesideAnEmptySavedGameIsLeftAsItIsAndNoCopyMade) {
    for (const char* side : {"-wal", "-journal"}) {
        SCOPED_TRACE(side);
        TempDir dir;
        const fs::path data = dir.path() / "data";
        fs::create_directories(data);
        std::ofstream(data / "prefs.sqlite3").flush();
        const std::string log(5000, '\x5a');
        std::ofstream(data / (std::string("prefs.sqlite3") + side), std::ios::binary) << log;
        const auto r = Backup(data, (dir.path() / "copy.sqlite3").string());
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(Lines(r.err), 1) << r.err;
        EXPECT_NE(r.err.find("vortalux: no backup made: "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(std::string("a ") + (side + 1) + " file without its database"), std::string::npos) << r.err;
        EXPECT_TRUE(ReadFile(data / (std::string("prefs.sqlite3") + side)) == log) << "the log was changed";
        EXPECT_EQ(Listing(data), (std::vector<std::string>{"prefs.sqlite3", std::string("prefs.sqlite3") + side}));
        EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"data"});
    }
}

// A copy that does not fit on its disk (a small file system of its own, in a user and mount
// namespace) leaves FILE as it was and nothing beside it.
TEST(SaveBackup, ACopyThatDoesNotFitLeavesTheOldFileAndNothingBesideIt) {
    TempDir dir;
    const fs::path data = dir.path() / "data", small = dir.path() / "small";
    std::map<std::string, std::string> entries;
    for (int i = 0; i < 200; ++i) entries["entry" + std::to_string(i)] = std::string(1000, char('a' + i % 26));
    PlayingStore(data, entries).reset();  // some 300 KB
    fs::create_directories(small);
    const std::string script = "mount -t tmpfs -o size=64k tmpfs " + Quote(small.string()) + " || exit 99; " +
                               "printf old > " + Quote((small / "copy.sqlite3").string()) + "; " +
                               Quote(VORTALUX_BINARY) + " --data-dir " + Quote(data.string()) + " --backup " +
                               Quote((small / "copy.sqlite3").string()) + "; echo \"status $?\"; " +
                               "cat " + Quote((small / "copy.sqlite3").string()) + "; echo; ls -a " + Quote(small.string());
    const auto r = testsupport::Run("unshare -rm sh -c " + Quote(script));
    if (r.status == 99 || r.out.find("status ") == std::string::npos)
        GTEST_SKIP() << "no small file system of our own here (unshare -rm and a tmpfs): " << r.err;
    EXPECT_NE(r.out.find("status 1\nold\n.\n..\ncopy.sqlite3\n"), std::string::npos) << r.out;
    EXPECT_EQ(Lines(r.err), 1) << r.err;
    EXPECT_NE(r.err.find("vortalux: no backup made: cannot copy the saved game"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("disk is full"), std::string::npos) << r.err;
}

// A saved game on a full disk, with a log left by a game that was stopped: no shared-memory
// file can be made for the log's index, so the copy reads the file alone, as a game starting
// there does, and holds what the log holds (on a small file system of its own, in a user and
// mount namespace).
TEST(SaveBackup, ASavedGameOnAFullDiskIsCopiedWithItsLog) {
    TempDir dir;
    const fs::path small = dir.path() / "small", data = small / "data", copy = dir.path() / "copy.sqlite3";
    fs::create_directories(small);
    std::ofstream(dir.path() / "play.txt") << "wait 86400\n";
    const std::string game = Quote(VORTALUX_BINARY) + " --headless --now 2026-12-23T09:00:00Z --data-dir " + Quote(data.string());
    const std::string script =
        "mount -t tmpfs -o size=512k tmpfs " + Quote(small.string()) + " || exit 99; " +
        game + " --frames 3 >/dev/null 2>&1; " +                                    // a saved game
        game + " --script " + Quote((dir.path() / "play.txt").string()) + " >/dev/null 2>&1 & " +
        "sleep 1; kill -9 $!; wait; " +                                              // stopped: its log stays
        "rm -f " + Quote((data / "prefs.sqlite3-shm").string()) + "; " +
        "test -s " + Quote((data / "prefs.sqlite3-wal").string()) + " || exit 98; " +
        "dd if=/dev/zero of=" + Quote((small / "fill").string()) + " bs=4k 2>/dev/null; " +  // the disk full
        Quote(VORTALUX_BINARY) + " --data-dir " + Quote(data.string()) + " --backup " + Quote(copy.string()) +
        "; echo \"status $?\"; " + Quote(VORTALUX_BINARY) + " --data-dir " + Quote(data.string()) + " --dump-store";
    const auto r = testsupport::Run("unshare -rm sh -c " + Quote(script));
    if (r.status == 99 || r.out.find("status ") == std::string::npos)
        GTEST_SKIP() << "no small file system of our own here (unshare -rm and a tmpfs): " << r.err;
    ASSERT_NE(r.status, 98) << "the stopped game left no log";
    ASSERT_EQ(r.out.rfind("saved game copied to", 0), 0u) << r.out << r.err;
    const size_t status = r.out.find("status 0\n");
    ASSERT_NE(status, std::string::npos) << r.out << r.err;
    const std::string dumpOnTheFullDisk = r.out.substr(status + 9);
    EXPECT_NE(dumpOnTheFullDisk.find("\"OpenCount\": \"2\""), std::string::npos) << dumpOnTheFullDisk;  // from the log

    const fs::path moved = dir.path() / "moved";
    fs::create_directories(moved);
    fs::copy_file(copy, moved / "prefs.sqlite3");
    const auto dump = testsupport::Run(std::string(VORTALUX_BINARY) + " --data-dir " + Quote(moved.string()) + " --dump-store");
    EXPECT_EQ(dump.out, dumpOnTheFullDisk);
}

namespace {

// A data folder as a killed game leaves it: its last commits in the log beside the file,
// which nobody folded in.
void LeaveKilledGame(const fs::path& dataDir, const std::map<std::string, std::string>& entries) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        auto store = PlayingStore(dataDir, entries);
        ::_exit(store && !store->HasPendingChanges() ? 0 : 1);  // no close: the log stays as it is
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

mode_t ModeOf(const fs::path& file) {
    struct stat st{};
    return ::stat(file.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

}  // namespace

// The copy of a stopped game whose log was left beside it holds the log's commits, and the
// saved game, its log and the folder are exactly as they were: nothing folded in, nothing
// removed; without a log (or with something that is no log) the file is copied as it stands.
TEST(SaveBackup, TheSavedGameAndTheLogAKilledGameLeftAreNeverWritten) {
    TempDir dir;
    const fs::path data = dir.path() / "data", save = data / "prefs.sqlite3", log = data / "prefs.sqlite3-wal";
    const std::map<std::string, std::string> committed = {{"Credit", "1327"}, {"PlayCount", "5"}};
    LeaveKilledGame(data, committed);
    ASSERT_GT(fs::file_size(log), 0u);
    const std::string saveBytes = ReadFile(save), logBytes = ReadFile(log);
    const auto listing = Listing(data);

    const fs::path copy = dir.path() / "copy.sqlite3";
    const auto r = Backup(data, copy.string());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(ReadFile(save) == saveBytes) << "the saved game was written";
    EXPECT_TRUE(ReadFile(log) == logBytes) << "the log was changed";
    EXPECT_EQ(Listing(data), listing);
    const fs::path moved = dir.path() / "moved";
    fs::create_directories(moved);
    fs::copy_file(copy, moved / "prefs.sqlite3");
    EXPECT_EQ(Entries(moved), committed);

    // A saved game without a log is read as it stands: nothing made beside it.
    const fs::path closed = dir.path() / "closed";
    PlayingStore(closed, committed).reset();
    const auto closedListing = Listing(closed);
    ASSERT_EQ(closedListing, std::vector<std::string>{"prefs.sqlite3"});
    ASSERT_EQ(Backup(closed, (dir.path() / "copy2.sqlite3").string()).status, 0);
    EXPECT_EQ(Listing(closed), closedListing);

    // A folder where the log goes holds no log: the file is copied as it stands, as the game
    // reads it, and the folder is left.
    fs::create_directory(closed / "prefs.sqlite3-wal");
    const auto withFolder = Backup(closed, (dir.path() / "copy3.sqlite3").string());
    ASSERT_EQ(withFolder.status, 0) << withFolder.err;
    EXPECT_EQ(Listing(closed), (std::vector<std::string>{"prefs.sqlite3", "prefs.sqlite3-wal"}));
    const fs::path third = dir.path() / "third";
    fs::create_directories(third);
    fs::copy_file(dir.path() / "copy3.sqlite3", third / "prefs.sqlite3");
    EXPECT_EQ(Entries(third), committed);
}

// Names as long as the folder takes are copied to (the copy's own name is short); longer
// ones, and paths longer than the system takes, are refused for that reason; a folder that
// does exist is never called missing.
TEST(SaveBackup, LongNamesAreCopiedToOrRefusedForTheirTrueReason) {
    TempDir dir;
    const fs::path data = dir.path() / "data";
    PlayingStore(data, {{"Credit", "900"}}).reset();
    fs::create_directories(dir.path() / "out");
    struct Case {
        size_t nameBytes;
        int status;
        const char* said;
    };
    const Case cases[] = {{240, 0, "saved game copied to"}, {255, 0, "saved game copied to"},
                          {256, 2, "bytes, longer than the 255 its folder takes"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nameBytes);
        const fs::path target = dir.path() / "out" / std::string(c.nameBytes, 'n');
        const auto r = Backup(data, target.string());
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE((r.out + r.err).find(c.said), std::string::npos) << r.out << r.err;
        EXPECT_EQ(Lines(r.out + r.err), 1) << r.out << r.err;
        std::error_code ec;
        EXPECT_EQ(fs::exists(target, ec), c.status == 0);
    }
    EXPECT_EQ(Listing(dir.path() / "out").size(), 2u);  // the two copies, nothing beside them

    // A folder deeper than a path the system takes, made one folder within the other.
    const std::string step(200, 'd');
    std::string deep = (dir.path() / "deep").string();
    fs::create_directories(deep);
    int folder = ::open(deep.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; i < 21 && folder >= 0; ++i) {
        const int inner = ::mkdirat(folder, step.c_str(), 0755) == 0 ? ::openat(folder, step.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
        ::close(folder);
        folder = inner;
    }
    ASSERT_GE(folder, 0);
    ::close(folder);
    for (int i = 0; i < 21; ++i) deep += "/" + step;
    ASSERT_GT(deep.size(), 4096u);
    const auto r = Backup(data, deep + "/copy.sqlite3");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(Lines(r.err), 1) << r.err;
    EXPECT_NE(r.err.find("longer than the 4095 the system takes"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("no folder"), std::string::npos) << r.err;
    testsupport::Run("rm -rf " + Quote((dir.path() / "deep").string()));  // rm goes deeper than a path can
}

// A copy that replaces a file keeps that file's mode; the copies and journals killed backups
// left in the folder are removed by the next one, and one being made (its maker still holds
// it) is left alone.
TEST(SaveBackup, AReplacedFileKeepsItsModeAndWhatKilledBackupsLeftIsCleared) {
    TempDir dir;
    const fs::path data = dir.path() / "data", out = dir.path() / "out";
    PlayingStore(data, {{"Credit", "900"}}).reset();
    fs::create_directories(out);
    const fs::path copy = out / "copy.sqlite3";
    std::ofstream(copy) << "an older copy";
    ASSERT_EQ(::chmod(copy.c_str(), 0600), 0);

    std::ofstream(out / ".vortalux-backup-99999-1") << "a killed backup's copy";
    std::ofstream(out / ".vortalux-backup-99999-1-journal") << "its journal";
    std::ofstream(out / ".vortalux-backup-99999-2-journal") << "a journal whose copy was removed";
    std::ofstream(out / ".vortalux-backup-99999-3") << "a backup under way";
    // As earlier versions named them, by a process that has ended (no process id is that high).
    std::ofstream(out / "copy.sqlite3.partial-99999999-1") << "an earlier version's killed copy";
    std::ofstream(out / "copy.sqlite3.partial-99999999-1-journal") << "its journal";
    std::ofstream(out / "other.sqlite3.partial-99999999-1") << "beside another file: not ours to judge";
    const int underWay = ::open((out / ".vortalux-backup-99999-3").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(underWay, 0);
    ASSERT_EQ(::flock(underWay, LOCK_EX | LOCK_NB), 0);

    const auto r = Backup(data, copy.string());
    ::close(underWay);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ModeOf(copy), mode_t(0600));
    EXPECT_EQ(Listing(out), (std::vector<std::string>{".vortalux-backup-99999-3", "copy.sqlite3",
                                                      "other.sqlite3.partial-99999999-1"}));
}
