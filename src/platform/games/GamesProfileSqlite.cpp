// The desktop's games profile file: SQLite (the profile's logic is in GamesProfileFile.cpp).
#include "platform/games/GamesProfileFile.h"

#include "platform/store/SqliteFile.h"

#include <sqlite3.h>

#include <system_error>

namespace platform {
namespace fs = std::filesystem;

namespace {

constexpr int BUSY_TIMEOUT_MS = 1000;

constexpr const char* SQL_SETUP =
    "PRAGMA journal_mode=WAL;"
    "PRAGMA synchronous=NORMAL;"
    "CREATE TABLE IF NOT EXISTS player (id INTEGER PRIMARY KEY CHECK (id = 1), name TEXT NOT NULL, "
    "signed_in_at TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS scores (leaderboard TEXT PRIMARY KEY NOT NULL, score INTEGER NOT NULL, "
    "reached_at TEXT NOT NULL) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS achievements (id TEXT PRIMARY KEY NOT NULL, unlocked_at TEXT NOT NULL) "
    "WITHOUT ROWID;";
constexpr const char* SQL_QUICK_CHECK = "PRAGMA quick_check";
constexpr const char* SQL_HAS_TABLE = "SELECT 1 FROM sqlite_schema WHERE name = ?1";
constexpr const char* SQL_SELECT_PLAYER = "SELECT name, signed_in_at FROM player WHERE id = 1";
constexpr const char* SQL_SELECT_SCORES = "SELECT leaderboard, score, reached_at FROM scores";
constexpr const char* SQL_SELECT_ACHIEVEMENTS = "SELECT id, unlocked_at FROM achievements";
constexpr const char* SQL_SET_PLAYER =
    "INSERT INTO player (id, name, signed_in_at) VALUES (1, ?1, ?2) "
    "ON CONFLICT (id) DO UPDATE SET name = excluded.name, signed_in_at = excluded.signed_in_at";
constexpr const char* SQL_SET_SCORE =
    "INSERT INTO scores (leaderboard, score, reached_at) VALUES (?1, ?2, ?3) "
    "ON CONFLICT (leaderboard) DO UPDATE SET score = excluded.score, reached_at = excluded.reached_at";
constexpr const char* SQL_UNLOCK = "INSERT OR IGNORE INTO achievements (id, unlocked_at) VALUES (?1, ?2)";

using sqlitefile::ColumnText;
using sqlitefile::Connection;
using sqlitefile::PlainlyNotADatabase;
using sqlitefile::IsUnreadable;
using sqlitefile::Message;
using sqlitefile::MoveAside;
using sqlitefile::Statement;

bool BindText(sqlite3_stmt* s, int index, const std::string& text) {
    return sqlite3_bind_text64(s, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) == SQLITE_OK;
}


}  // namespace

namespace {

struct Database {
    Connection connection;  // first: closed after the statements are finalized
    Statement setPlayer, setScore, unlock;
    sqlite3* db() const { return connection.get(); }
};

enum class OpenStatus { Ok, Unreadable, Failed };

using Loaded = GamesProfileFile::Record;

// Opens the file (or memory, for an empty path), checks it, makes the tables, prepares the
// statements and reads the whole profile.
OpenStatus TryOpen(const fs::path& path, std::unique_ptr<Database>& out, Loaded& loaded,
                   std::string& why) {
    auto db = std::make_unique<Database>();
    const std::string name = path.empty() ? ":memory:" : path.string();
    int rc = sqlitefile::Open(name, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, BUSY_TIMEOUT_MS,
                              db->connection, why);
    sqlite3* raw = db->connection.get();
    auto fail = [&](int code) {
        why = Message(raw, code);
        return IsUnreadable(code) ? OpenStatus::Unreadable : OpenStatus::Failed;
    };
    if (rc != SQLITE_OK) return IsUnreadable(rc) ? OpenStatus::Unreadable : OpenStatus::Failed;

    auto prepare = [&](const char* sql, Statement& statement) {
        sqlite3_stmt* s = nullptr;
        const int r = sqlite3_prepare_v3(raw, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
        statement.reset(s);
        return r;
    };

    Statement statement;
    rc = prepare(SQL_QUICK_CHECK, statement);
    if (rc == SQLITE_OK) rc = sqlite3_step(statement.get());
    if (rc == SQLITE_ROW && ColumnText(statement.get(), 0) != "ok") {
        why = "integrity check: " + ColumnText(statement.get(), 0);
        return OpenStatus::Unreadable;
    }
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return fail(rc);
    statement.reset();

    // Tables of the same names but another shape fail to prepare: not a profile of ours.
    auto prepareOurs = [&](const char* sql, Statement& s) {
        const int r = prepare(sql, s);
        if (r == SQLITE_OK) return true;
        why = Message(raw, r);
        rc = r;
        return false;
    };
    auto schemaFailure = [&] { return (rc & 0xff) == SQLITE_ERROR || IsUnreadable(rc) ? OpenStatus::Unreadable
                                                                                       : OpenStatus::Failed; };

    // Judged before anything is written, so that a file that is not ours is moved aside as
    // it was found.
    struct Table {
        const char* name;
        const char* read;
        const char* write;
    };
    static constexpr Table TABLES[] = {{"player", SQL_SELECT_PLAYER, SQL_SET_PLAYER},
                                       {"scores", SQL_SELECT_SCORES, SQL_SET_SCORE},
                                       {"achievements", SQL_SELECT_ACHIEVEMENTS, SQL_UNLOCK}};
    for (const Table& table : TABLES) {
        if (!prepareOurs(SQL_HAS_TABLE, statement) ||
            sqlite3_bind_text(statement.get(), 1, table.name, -1, SQLITE_STATIC) != SQLITE_OK)
            return schemaFailure();
        rc = sqlite3_step(statement.get());
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) return fail(rc);
        if (rc == SQLITE_ROW) {
            Statement probe;
            if (!prepareOurs(table.read, probe) || !prepareOurs(table.write, probe)) return schemaFailure();
        }
    }
    statement.reset();

    char* error = nullptr;
    rc = sqlite3_exec(raw, SQL_SETUP, nullptr, nullptr, &error);
    sqlite3_free(error);
    if (rc != SQLITE_OK) return fail(rc);
    if (!prepareOurs(SQL_SET_PLAYER, db->setPlayer) || !prepareOurs(SQL_SET_SCORE, db->setScore) ||
        !prepareOurs(SQL_UNLOCK, db->unlock))
        return schemaFailure();

    if (!prepareOurs(SQL_SELECT_PLAYER, statement)) return schemaFailure();
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
        loaded.player = ColumnText(statement.get(), 0);
        loaded.signedInAt = ColumnText(statement.get(), 1);
    }
    if (rc != SQLITE_DONE) return fail(rc);
    if (!prepareOurs(SQL_SELECT_SCORES, statement)) return schemaFailure();
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW)
        loaded.scores[ColumnText(statement.get(), 0)] = {sqlite3_column_int64(statement.get(), 1),
                                                         ColumnText(statement.get(), 2)};
    if (rc != SQLITE_DONE) return fail(rc);
    if (!prepareOurs(SQL_SELECT_ACHIEVEMENTS, statement)) return schemaFailure();
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW)
        loaded.unlocked[ColumnText(statement.get(), 0)] = ColumnText(statement.get(), 1);
    if (rc != SQLITE_DONE) return fail(rc);
    statement.reset();

    // During play a write never waits for a lock: it fails, is logged, and is tried again
    // by the next report.
    sqlite3_busy_timeout(raw, 0);
    out = std::move(db);
    return OpenStatus::Ok;
}

}  // namespace

namespace {

// Runs a bound statement once and makes it ready for the next run.
bool Step(sqlite3* db, sqlite3_stmt* s, std::string& why) {
    const int rc = sqlite3_step(s);
    if (rc != SQLITE_DONE) why = Message(db, rc);
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    return rc == SQLITE_DONE;
}

// Each change in its own statement.
class SqliteStorage final : public GamesProfileFile::Storage {
public:
    SqliteStorage(std::unique_ptr<Database> db, fs::path path, GamesProfileFile::LogFunction log)
        : _db(std::move(db)), _path(std::move(path)), _log(std::move(log)) {}
    ~SqliteStorage() override {
        if (std::string why; !sqlitefile::FoldLog(_db->db(), why) && _log)
            _log("games profile: could not fold the log into " + _path.string() + " at closing (" + why +
                 "); it stays beside the file and is folded in at the next start");
    }
    bool Write(const GamesProfileFile::Record& next, Change change, const std::string& id, std::string& why) override {
        sqlite3_stmt* s = nullptr;
        switch (change) {
            case Change::Player:
                s = _db->setPlayer.get();
                return BindText(s, 1, next.player.value_or("")) && BindText(s, 2, next.signedInAt) &&
                       Step(_db->db(), s, why);
            case Change::Score: {
                s = _db->setScore.get();
                const auto& score = next.scores.at(id);
                return BindText(s, 1, id) && sqlite3_bind_int64(s, 2, score.value) == SQLITE_OK &&
                       BindText(s, 3, score.reachedAt) && Step(_db->db(), s, why);
            }
            case Change::Unlock:
                s = _db->unlock.get();
                return BindText(s, 1, id) && BindText(s, 2, next.unlocked.at(id)) && Step(_db->db(), s, why);
        }
        return false;
    }

private:
    std::unique_ptr<Database> _db;
    fs::path _path;
    GamesProfileFile::LogFunction _log;
};

}  // namespace

std::unique_ptr<GamesProfileFile> GamesProfileFile::Open(const fs::path& dataDir, LogFunction log) {
    auto say = [&log](const std::string& line) {
        if (log) log("games profile: " + line);
    };
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    const fs::path path = dataDir / FILE_NAME;

    std::unique_ptr<Database> db;
    Loaded loaded;
    std::string why;
    OpenStatus status = OpenStatus::Unreadable;
    if (auto plain = PlainlyNotADatabase(path)) {
        why = *plain;
    } else {
        status = TryOpen(path, db, loaded, why);
    }
    if (status == OpenStatus::Failed) {
        // One failed call (a moment of a full disk, a lock) must not cost the run its
        // profile: once more at once.
        say("could not open " + path.string() + " (" + why + "); trying once more");
        db.reset();
        loaded = Loaded{};
        why.clear();
        status = TryOpen(path, db, loaded, why);
    }
    if (status == OpenStatus::Unreadable) {
        db.reset();
        std::string movedTo, moveWhy;
        if (MoveAside(path, movedTo, moveWhy)) {
            say(path.string() + " is not a readable profile (" + why + "); moved aside to " + movedTo +
                "; starting with an empty profile");
            loaded = Loaded{};
            status = TryOpen(path, db, loaded, why);
        } else {
            why += "; could not move it aside: " + moveWhy;
        }
    }
    if (status != OpenStatus::Ok) {
        say("could not open " + path.string() + " (" + why + "); the profile is kept in memory for this run");
        return InMemory(std::move(log));
    }
    auto storage = std::make_unique<SqliteStorage>(std::move(db), path, log);
    return std::unique_ptr<GamesProfileFile>(
        new GamesProfileFile(std::move(storage), path, std::move(log), std::move(loaded)));
}

}  // namespace platform
