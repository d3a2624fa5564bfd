// The game's three SQLite files (the saved game, the games profile, the reminders' schedule)
// open the one way: a file that is not one of ours, however it differs, is moved aside as it
// was found (its side files with it, a link as a link, never followed) and a new one is made
// and written; a file as the game has always made it opens as it is.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/games/GamesProfileFile.h"
#include "engine/Log.h"
#include "platform/notifications/NotificationSchedule.h"
#include "platform/store/SqliteSettingsStore.h"

namespace fs = std::filesystem;
using platform::GamesProfileFile;
using platform::NotificationSchedule;
using platform::SqliteSettingsStore;
using testsupport::ReadFile;
using testsupport::TempDir;

namespace {

using Log = std::vector<std::string>;

// One of the game's files as its owner uses it.
struct GameFile {
    const char* fileName;
    const char* table;   // one of its tables
    const char* column;  // a column of that table
    // Opens dir's file as the game's start does and stores something: true when it was stored
    // in the file (not in memory).
    std::function<bool(const fs::path& dir, Log& log)> openAndStore;
    // What openAndStore stored, read back by a new opening.
    std::function<bool(const fs::path& dir)> holdsWhatWasStored;
    // The file as earlier versions of the game made it, with a row of its own, and that row
    // as the owner reads it.
    const char* earlierFile;
    std::function<bool(const fs::path& dir)> holdsEarlierRow;
};

platform::NotificationSchedule::Entry Reminder() {
    NotificationSchedule::Entry entry;
    entry.id = 13;
    entry.channel = "default_channel";
    entry.notification.title = "Your free gift is ready";
    entry.notification.text = "Play!";
    return entry;
}

// The schedule logs through the platform's log.
class LogInto {
public:
    explicit LogInto(Log& log) {
        engine::SetLogSink([&log](engine::LogLevel, const std::string& line) { log.push_back(line); });
    }
    ~LogInto() { engine::SetLogSink(nullptr); }
};

const std::vector<GameFile>& GameFiles() {
    static const std::vector<GameFile> files = {
        {SqliteSettingsStore::FILE_NAME, "prefs", "value",
         [](const fs::path& dir, Log& log) {
             auto store = SqliteSettingsStore::Open(dir, [&log](const std::string& line) { log.push_back(line); });
             if (!store || !store->IsWritable()) return false;
             store->SetString("Bet", "5");
             return store->Commit();
         },
         [](const fs::path& dir) {
             auto store = SqliteSettingsStore::Open(dir, {});
             return store && store->GetString("Bet") == "5";
         },
         "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL) WITHOUT ROWID;"
         "INSERT INTO prefs VALUES ('Kept', 'yes');",
         [](const fs::path& dir) {
             auto store = SqliteSettingsStore::Open(dir, {});
             return store && store->GetString("Kept") == "yes";
         }},
        {GamesProfileFile::FILE_NAME, "player", "name",
         [](const fs::path& dir, Log& log) {
             auto profile = GamesProfileFile::Open(dir, [&log](const std::string& line) { log.push_back(line); });
             return profile->Path() == dir / GamesProfileFile::FILE_NAME &&
                    profile->SetPlayer("Ann", "2026-12-23 09:00:00");
         },
         [](const fs::path& dir) { return GamesProfileFile::Open(dir, {})->PlayerName() == "Ann"; },
         "PRAGMA journal_mode=WAL;"
         "PRAGMA synchronous=NORMAL;"
         "CREATE TABLE IF NOT EXISTS player (id INTEGER PRIMARY KEY CHECK (id = 1), name TEXT NOT NULL, "
         "signed_in_at TEXT NOT NULL);"
         "CREATE TABLE IF NOT EXISTS scores (leaderboard TEXT PRIMARY KEY NOT NULL, score INTEGER NOT NULL, "
         "reached_at TEXT NOT NULL) WITHOUT ROWID;"
         "CREATE TABLE IF NOT EXISTS achievements (id TEXT PRIMARY KEY NOT NULL, unlocked_at TEXT NOT NULL) "
         "WITHOUT ROWID;"
         "INSERT INTO scores VALUES ('board', 700, '2026-01-01 00:00:00');",
         [](const fs::path& dir) {
             const auto best = GamesProfileFile::Open(dir, {})->BestScore("board");
             return best && best->value == 700 && best->reachedAt == "2026-01-01 00:00:00";
         }},
        {NotificationSchedule::FILE_NAME, "notifications", "title",
         [](const fs::path& dir, Log& log) {
             LogInto into(log);
             auto schedule = NotificationSchedule::Open(dir);
             return schedule && schedule->Put(Reminder());
         },
         [](const fs::path& dir) {
             auto schedule = NotificationSchedule::OpenExisting(dir);
             return schedule && schedule->Find(13) && schedule->Find(13)->notification.title == Reminder().notification.title;
         },
         "PRAGMA journal_mode=WAL;"
         "BEGIN;"
         "CREATE TABLE IF NOT EXISTS notifications(id INTEGER PRIMARY KEY, channel TEXT NOT NULL, title TEXT NOT NULL,"
         " text TEXT NOT NULL, small_icon TEXT NOT NULL, large_icon TEXT NOT NULL, number INTEGER NOT NULL,"
         " auto_cancel INTEGER NOT NULL, fire_local INTEGER NOT NULL, status TEXT NOT NULL);"
         "CREATE TABLE IF NOT EXISTS channels(id TEXT PRIMARY KEY, name TEXT NOT NULL, description TEXT NOT NULL,"
         " importance INTEGER NOT NULL, lock_screen INTEGER NOT NULL);"
         "CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
         "COMMIT;"
         "INSERT INTO settings VALUES ('kept', 'yes');",
         [](const fs::path& dir) {
             auto schedule = NotificationSchedule::OpenExisting(dir);
             return schedule && schedule->Setting("kept") == "yes";
         }},
    };
    return files;
}

void Exec(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db) << ": " << sql;
    sqlite3_close(db);
}

// What lies at each name of a folder that begins with `prefix`: a link's target, else the
// bytes of the file (or "a folder", "a FIFO").
std::map<std::string, std::string> Found(const fs::path& dir, const std::string& prefix = "") {
    std::map<std::string, std::string> found;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        if (fs::is_symlink(e.symlink_status())) found[name] = "a link to " + fs::read_symlink(e.path()).string();
        else if (e.is_directory()) found[name] = "a folder";
        else if (e.is_fifo()) found[name] = "a FIFO";
        else found[name] = ReadFile(e.path());
    }
    return found;
}

// The names "<file>.corrupt-<UTC stamp>[-n]" that something was moved aside to.
std::set<std::string> MovedAside(const fs::path& dir, const std::string& fileName) {
    const std::regex aside(std::regex_replace(fileName, std::regex(R"(\.)"), R"(\.)") +
                           R"((\.corrupt-\d{8}T\d{6}Z(-\d+)?)(-wal|-shm|-journal)?)");
    std::set<std::string> names;
    std::smatch m;
    for (const auto& [name, what] : Found(dir))
        if (std::regex_match(name, m, aside)) names.insert(fileName + m[1].str());
    return names;
}

size_t CountContaining(const Log& log, const std::string& part) {
    return size_t(std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; }));
}

struct Damage {
    const char* what;
    // Makes it at file (in dir, whose folder "elsewhere" is empty) with the game's own file as
    // its start when `fromOurs`.
    bool fromOurs;
    std::function<void(const GameFile& kind, const fs::path& file, const fs::path& elsewhere)> make;
};

const Damage kDamages[] = {
    {"a symbolic link to no file", false,
     [](const GameFile&, const fs::path& file, const fs::path& elsewhere) {
         fs::create_symlink(elsewhere / "missing.sqlite3", file);
     }},
    {"a symbolic link to a file of ours elsewhere", false,
     [](const GameFile& kind, const fs::path& file, const fs::path& elsewhere) {
         Log ignored;
         ASSERT_TRUE(kind.openAndStore(elsewhere, ignored));
         fs::create_symlink(elsewhere / kind.fileName, file);
     }},
    {"a symbolic link to a foreign database", false,
     [](const GameFile&, const fs::path& file, const fs::path& elsewhere) {
         Exec(elsewhere / "foreign.sqlite3", "CREATE TABLE theirs (x); INSERT INTO theirs VALUES (1)");
         fs::create_symlink(elsewhere / "foreign.sqlite3", file);
     }},
    {"a folder", false,
     [](const GameFile&, const fs::path& file, const fs::path&) { fs::create_directories(file / "inside"); }},
    {"a FIFO", false, [](const GameFile&, const fs::path& file, const fs::path&) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
    {"a log without its database", false,
     [](const GameFile&, const fs::path& file, const fs::path&) {
         std::ofstream(file.string() + "-wal", std::ios::binary) << std::string(5000, '\x5a');
     }},
    {"a journal beside an empty database", false,
     [](const GameFile&, const fs::path& file, const fs::path&) {
         std::ofstream(file, std::ios::binary).flush();
         std::ofstream(file.string() + "-journal", std::ios::binary) << std::string(3000, '\xa5');
     }},
    {"another table beside ours", true,
     [](const GameFile&, const fs::path& file, const fs::path&) { Exec(file, "CREATE TABLE other (x)"); }},
    {"a view", true, [](const GameFile&, const fs::path& file, const fs::path&) { Exec(file, "CREATE VIEW v AS SELECT 1"); }},
    {"a trigger on one of our tables", true,
     [](const GameFile& kind, const fs::path& file, const fs::path&) {
         Exec(file, std::string("CREATE TRIGGER t AFTER INSERT ON ") + kind.table + " BEGIN SELECT 1; END");
     }},
    {"an index of its own on one of our tables", true,
     [](const GameFile& kind, const fs::path& file, const fs::path&) {
         Exec(file, std::string("CREATE INDEX i ON ") + kind.table + " (" + kind.column + ")");
     }},
    {"one of our tables with a column more", true,
     [](const GameFile& kind, const fs::path& file, const fs::path&) {
         Exec(file, std::string("ALTER TABLE ") + kind.table + " ADD COLUMN extra INTEGER");
     }},
};

}  // namespace

namespace {

// Opens the kind's file over the damage as the game's start does, and checks what is kept.
void OpenOver(const GameFile& kind, const Damage& damage) {
    TempDir dir;
    const fs::path elsewhere = dir.path() / "elsewhere";
    fs::create_directories(elsewhere);
    const fs::path file = dir.path() / kind.fileName;
    if (damage.fromOurs) {
        Log ignored;
        ASSERT_TRUE(kind.openAndStore(dir.path(), ignored));
    }
    damage.make(kind, file, elsewhere);
    const auto before = Found(dir.path(), kind.fileName);
    const auto elsewhereBefore = Found(elsewhere);

    Log log;
    EXPECT_TRUE(kind.openAndStore(dir.path(), log)) << "stored in a new file";
    const auto aside = MovedAside(dir.path(), kind.fileName);
    ASSERT_EQ(aside.size(), 1u);
    const std::string movedTo = *aside.begin();
    // Everything that was there lies under the new name as it was: nothing erased, nothing
    // written into it, a link kept as the link.
    const auto after = Found(dir.path());
    for (const auto& [name, what] : before) {
        const std::string kept = movedTo + name.substr(std::string(kind.fileName).size());
        ASSERT_TRUE(after.count(kept)) << name << " not kept as " << kept;
        EXPECT_TRUE(after.at(kept) == what) << name << " changed as " << kept;
    }
    EXPECT_EQ(Found(elsewhere), elsewhereBefore) << "what a link points to is left alone";
    EXPECT_FALSE(fs::is_symlink(file));
    EXPECT_EQ(CountContaining(log, "moved aside to " + (dir.path() / movedTo).string()), 1u);

    // The new file is ours: it keeps what was stored and is not moved aside again.
    EXPECT_TRUE(kind.holdsWhatWasStored(dir.path()));
    EXPECT_EQ(MovedAside(dir.path(), kind.fileName).size(), 1u);
}

}  // namespace

TEST(GameSqliteFiles, AFileThatIsNotOursIsMovedAsideAsFoundAndANewOneIsMadeAndWritten) {
    for (const GameFile& kind : GameFiles()) {
        for (const Damage& damage : kDamages) {
            SCOPED_TRACE(std::string(kind.fileName) + ": " + damage.what);
            OpenOver(kind, damage);
        }
    }
}

TEST(GameSqliteFiles, AFileAsEarlierVersionsMadeItOpensAsItIs) {
    for (const GameFile& kind : GameFiles()) {
        SCOPED_TRACE(kind.fileName);
        TempDir dir;
        Exec(dir.path() / kind.fileName, kind.earlierFile);
        EXPECT_TRUE(kind.holdsEarlierRow(dir.path()));
        Log log;
        EXPECT_TRUE(kind.openAndStore(dir.path(), log));
        EXPECT_TRUE(log.empty()) << log[0];
        EXPECT_TRUE(MovedAside(dir.path(), kind.fileName).empty());
        EXPECT_TRUE(kind.holdsEarlierRow(dir.path()));
        EXPECT_TRUE(kind.holdsWhatWasStored(dir.path()));
    }
}

// A file with no name free beside it (a folder so deep that its own path fits the system's
// limit and no longer one does) is left as it is, with one line that says the system's
// reason, and the game goes on without it; the search for a name ends at that first answer.
TEST(GameSqliteFiles, AFileThatCanNotBeMovedAsideIsLeftWithOneLineSayingWhy) {
    for (const GameFile& kind : GameFiles()) {
        SCOPED_TRACE(kind.fileName);
        TempDir dir;
        fs::path data = dir.path();
        const size_t fits = 4095 - 1 - std::string(kind.fileName).size();
        while (data.string().size() < fits) data /= std::string(std::min<size_t>(200, fits - data.string().size() - 1), 'd');
        ASSERT_LT((data / kind.fileName).string().size(), 4096u);
        ASSERT_GE((data / kind.fileName).string().size() + std::string(".corrupt-").size(), 4096u);
        fs::create_directories(data);
        const std::string garbage(5000, 'g');
        std::ofstream(data / kind.fileName, std::ios::binary) << garbage;

        Log log;
        EXPECT_FALSE(kind.openAndStore(data, log)) << "stored in a file that could not be made";
        EXPECT_TRUE(ReadFile(data / kind.fileName) == garbage);
        EXPECT_EQ(CountContaining(log, "could not be moved aside: no free name beside"), 1u);
        EXPECT_EQ(CountContaining(log, "to move it to: File name too long"), 1u);
    }
}

// A side file SQLite would follow or fail on (a link, a folder, a FIFO where its log, shared
// index or journal goes) is never opened: what it points to is left as it was and nothing
// is made at a dangling link's target; the file itself is left whole (not moved aside for
// what lies beside it), one line says why, and the game goes on without writing it.
TEST(GameSqliteFiles, ASideFileThatIsNoFileIsNeverOpenedAndTheFileIsLeftWhole) {
    struct Plant {
        const char* what;
        const char* side;
        std::function<void(const fs::path& at, const fs::path& elsewhere)> make;
        const char* said;
    };
    const Plant plants[] = {
        {"a log that is a folder", "-wal", [](const fs::path& at, const fs::path&) { fs::create_directory(at); }, "is a folder"},
        {"a log that is a FIFO", "-wal", [](const fs::path& at, const fs::path&) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); },
         "is a FIFO"},
        {"a log linked to a foreign file", "-wal",
         [](const fs::path& at, const fs::path& elsewhere) { fs::create_symlink(elsewhere / "foreign", at); },
         "is a symbolic link"},
        {"a log linked to no file", "-wal",
         [](const fs::path& at, const fs::path& elsewhere) { fs::create_symlink(elsewhere / "missing", at); },
         "is a symbolic link"},
        {"a shared index linked to a foreign file", "-shm",
         [](const fs::path& at, const fs::path& elsewhere) { fs::create_symlink(elsewhere / "foreign", at); },
         "is a symbolic link"},
        {"a journal that is a folder", "-journal", [](const fs::path& at, const fs::path&) { fs::create_directory(at); },
         "is a folder"},
    };
    for (const GameFile& kind : GameFiles()) {
        for (const Plant& plant : plants) {
            SCOPED_TRACE(std::string(kind.fileName) + ": " + plant.what);
            TempDir dir;
            const fs::path elsewhere = dir.path() / "elsewhere", data = dir.path() / "data";
            fs::create_directories(elsewhere);
            const std::string foreign(3000, 'f');
            std::ofstream(elsewhere / "foreign", std::ios::binary) << foreign;
            Log ignored;
            ASSERT_TRUE(kind.openAndStore(data, ignored));
            const fs::path file = data / kind.fileName, side = file.string() + plant.side;
            ASSERT_FALSE(fs::exists(fs::symlink_status(side)));
            const std::string fileBytes = ReadFile(file);
            plant.make(side, elsewhere);
            const auto plantedType = fs::symlink_status(side).type();

            Log log;
            EXPECT_FALSE(kind.openAndStore(data, log)) << "written beside what SQLite may not use";
            EXPECT_TRUE(ReadFile(file) == fileBytes) << "the file was written";
            EXPECT_EQ(fs::symlink_status(side).type(), plantedType);
            EXPECT_TRUE(ReadFile(elsewhere / "foreign") == foreign) << "the link's target was written";
            EXPECT_FALSE(fs::exists(elsewhere / "missing")) << "something was made at the link's target";
            EXPECT_TRUE(MovedAside(data, kind.fileName).empty());
            ASSERT_EQ(log.size(), 1u) << log[0];
            EXPECT_NE(log[0].find(side.string() + " " + plant.said), std::string::npos) << log[0];

            fs::remove(side);
            EXPECT_TRUE(kind.holdsWhatWasStored(data)) << "what the file held is still there";
        }
    }
}
