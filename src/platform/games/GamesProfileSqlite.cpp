// The desktop's games profile file: SQLite (the profile's logic is in GamesProfileFile.cpp).
#include "platform/games/GamesProfileFile.h"

#include "platform/store/CheckedSqliteFile.h"
#include "platform/store/SqliteFile.h"

#include <sqlite3.h>

#include <system_error>

namespace platform {
namespace fs = std::filesystem;

namespace {

// The opening waits a second for a lock; during play a write never waits: it fails, is
// logged, and is tried again by the next report.
constexpr int OPENING_BUSY_TIMEOUT_MS = 1000;

// In write-ahead-log mode, NORMAL syncs at checkpoints instead of at each commit: a power cut may
// lose the latest changes but does not corrupt the file.
constexpr const char* SQL_SYNCHRONOUS = "PRAGMA synchronous=NORMAL";
// The check on id allows a single row, so a new sign-in has to replace the earlier player;
// SQL_SET_PLAYER does so through its conflict clause.
constexpr const char* SQL_CREATE_PLAYER =
    "CREATE TABLE player (id INTEGER PRIMARY KEY CHECK (id = 1), name TEXT NOT NULL, signed_in_at TEXT NOT NULL)";
constexpr const char* SQL_CREATE_SCORES =
    "CREATE TABLE scores (leaderboard TEXT PRIMARY KEY NOT NULL, score INTEGER NOT NULL, reached_at TEXT NOT NULL) "
    "WITHOUT ROWID";
constexpr const char* SQL_CREATE_ACHIEVEMENTS =
    "CREATE TABLE achievements (id TEXT PRIMARY KEY NOT NULL, unlocked_at TEXT NOT NULL) WITHOUT ROWID";
constexpr const char* SQL_SELECT_PLAYER = "SELECT name, signed_in_at FROM player WHERE id = 1";
constexpr const char* SQL_SELECT_SCORES = "SELECT leaderboard, score, reached_at FROM scores";
constexpr const char* SQL_SELECT_ACHIEVEMENTS = "SELECT id, unlocked_at FROM achievements";
constexpr const char* SQL_SET_PLAYER =
    "INSERT INTO player (id, name, signed_in_at) VALUES (1, ?1, ?2) "
    "ON CONFLICT (id) DO UPDATE SET name = excluded.name, signed_in_at = excluded.signed_in_at";
// Nothing is compared here: a lower score would replace a higher one, so the check belongs before
// SetBestScore.
constexpr const char* SQL_SET_SCORE =
    "INSERT INTO scores (leaderboard, score, reached_at) VALUES (?1, ?2, ?3) "
    "ON CONFLICT (leaderboard) DO UPDATE SET score = excluded.score, reached_at = excluded.reached_at";
// An id already in the table keeps its row and first date, and the statement still ends as done,
// so Write reports success.
constexpr const char* SQL_UNLOCK = "INSERT OR IGNORE INTO achievements (id, unlocked_at) VALUES (?1, ?2)";

using sqlitefile::ColumnText;
using sqlitefile::Connection;
using sqlitefile::Message;
using sqlitefile::OpenStatus;
using sqlitefile::Statement;

// The length is passed, so the text need not end at its first zero byte, and SQLITE_TRANSIENT
// makes SQLite take its own copy. An empty string binds as empty text, not as NULL, which the NOT
// NULL columns would refuse.
bool BindText(sqlite3_stmt* s, int index, const std::string& text) {
    return sqlite3_bind_text64(s, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) == SQLITE_OK;
}

// Built once, at the first call. The statements listed for each table are the same constants
// LoadProfile prepares, so a changed query stays in step in both places.
const sqlitefile::Layout& ProfileLayout() {
    static const sqlitefile::Layout layout{{{"player", SQL_CREATE_PLAYER, {SQL_SELECT_PLAYER, SQL_SET_PLAYER}},
                                            {"scores", SQL_CREATE_SCORES, {SQL_SELECT_SCORES, SQL_SET_SCORE}},
                                            {"achievements", SQL_CREATE_ACHIEVEMENTS, {SQL_SELECT_ACHIEVEMENTS, SQL_UNLOCK}}},
                                           {SQL_SYNCHRONOUS},
                                           OPENING_BUSY_TIMEOUT_MS,
                                           0};
    return layout;
}

// While LoadProfile runs, connection is still empty and the raw handle is used instead; db() is of
// use only after Open has moved the connection in.
struct Database {
    Connection connection;  // first: closed after the statements are finalized
    Statement setPlayer, setScore, unlock;
    sqlite3* db() const { return connection.get(); }
};

using Loaded = GamesProfileFile::Record;

// Prepares the profile's writes into db and reads the whole profile into loaded.
OpenStatus LoadProfile(sqlite3* raw, Database& db, Loaded& loaded, std::string& why) {
    // The statement takes ownership even after an error, when SQLite has set s to null. The
    // persistent flag tells SQLite that the statement will be kept and reused for long.
    auto prepare = [&](const char* sql, Statement& statement) {
        sqlite3_stmt* s = nullptr;
        const int rc = sqlite3_prepare_v3(raw, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
        statement.reset(s);
        if (rc != SQLITE_OK) why = Message(raw, rc);
        return rc;
    };
    // Each table read row by row into the record.
    auto read = [&](const char* sql, auto&& row) {
        // Local to the call, so the query is finalized on every way out and leaves no read open on
        // the connection.
        Statement statement;
        int rc = prepare(sql, statement);
        if (rc != SQLITE_OK) return sqlitefile::StatementStatusOf(rc);
        while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) row(statement.get());
        if (rc == SQLITE_DONE) return OpenStatus::Ok;
        why = Message(raw, rc);
        return sqlitefile::StatusOf(rc);
    };
    // The writes are prepared before any row is read, so a table or column they need but the file
    // lacks shows at opening and not at the first change.
    for (auto [sql, statement] : {std::pair{SQL_SET_PLAYER, &db.setPlayer}, std::pair{SQL_SET_SCORE, &db.setScore},
                                  std::pair{SQL_UNLOCK, &db.unlock}})
        if (const int rc = prepare(sql, *statement); rc != SQLITE_OK) return sqlitefile::StatementStatusOf(rc);
    // Open hands the same record to each call, so rows left by an earlier attempt must go first.
    loaded = Loaded{};
    OpenStatus status = read(SQL_SELECT_PLAYER, [&](sqlite3_stmt* s) {
        loaded.player = ColumnText(s, 0);
        loaded.signedInAt = ColumnText(s, 1);
    });
    // Each table is read only if the one before went well, so why keeps describing the first
    // failure. A record filled halfway is not used: Open falls back to an empty profile in memory.
    if (status == OpenStatus::Ok)
        status = read(SQL_SELECT_SCORES, [&](sqlite3_stmt* s) {
            loaded.scores[ColumnText(s, 0)] = {sqlite3_column_int64(s, 1), ColumnText(s, 2)};
        });
    if (status == OpenStatus::Ok)
        status = read(SQL_SELECT_ACHIEVEMENTS, [&](sqlite3_stmt* s) { loaded.unlocked[ColumnText(s, 0)] = ColumnText(s, 1); });
    return status;
}

}  // namespace

namespace {

// Runs a bound statement once and makes it ready for the next run.
bool Step(sqlite3* db, sqlite3_stmt* s, std::string& why) {
    const int rc = sqlite3_step(s);
    // The message is taken before the reset, because later calls on the connection can change the
    // error SQLite reports.
    if (rc != SQLITE_DONE) why = Message(db, rc);
    // Done after a failure too: SQLite refuses to bind to a statement that was stepped and not
    // reset, so the next change would fail as well.
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    return rc == SQLITE_DONE;
}

// Each change in its own statement.
class SqliteStorage final : public GamesProfileFile::Storage {
public:
    SqliteStorage(std::unique_ptr<Database> db, fs::path path, GamesProfileFile::LogFunction log)
        : _db(std::move(db)), _path(std::move(path)), _log(std::move(log)) {}
    // The fold needs the connection, which is still open here because members are destroyed only
    // after this body.
    ~SqliteStorage() override {
        if (std::string why; !sqlitefile::FoldLog(_db->db(), why) && _log)
            _log("games profile: could not fold the log into " + _path.string() + " at closing (" + why +
                 "); it stays beside the file and is folded in at the next start");
    }
    // Only the row named by change and id is written; the rest of next is taken to be in the file
    // already. A binding that fails stops the chain before Step, so nothing is stored and why
    // stays empty.
    bool Write(const GamesProfileFile::Record& next, Change change, const std::string& id, std::string& why) override {
        sqlite3_stmt* s = nullptr;
        switch (change) {
            case Change::Player:
                s = _db->setPlayer.get();
                return BindText(s, 1, next.player.value_or("")) && BindText(s, 2, next.signedInAt) &&
                       Step(_db->db(), s, why);
            case Change::Score: {
                s = _db->setScore.get();
                // SetBestScore has just put this id into next; at() would throw for an id that is
                // missing, and the same holds for Unlock below.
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
    // The error is not looked at here: whether the profile can be kept on disk is decided by the
    // status of the opening below.
    fs::create_directories(dataDir, ec);
    const fs::path path = dataDir / FILE_NAME;

    std::unique_ptr<Database> db;
    Loaded loaded;
    auto load = [&](sqlite3* raw, std::string& why) {
        // Each attempt gets a new Database, since prepared statements belong to the one connection
        // they were made on.
        db = std::make_unique<Database>();
        const OpenStatus status = LoadProfile(raw, *db, loaded, why);
        // Finalizes the statements at once; SQLite will not fully close a connection that still
        // has some.
        if (status != OpenStatus::Ok) db.reset();
        return status;
    };
    sqlitefile::Opened opened =
        sqlitefile::OpenRecovering(path, ProfileLayout(), load, {"profile", "an empty profile", say, nullptr});
    if (opened.status != OpenStatus::Ok) {
        say("could not open " + path.string() + " (" + opened.why + "); the profile is kept in memory for this run");
        return InMemory(std::move(log));
    }
    for (const std::string& note : opened.notes) say(note);
    // From here one object owns both the connection and the statements prepared on it, so they are
    // released in the right order.
    db->connection = std::move(opened.connection);
    // The storage gets a copy of log, for its message at closing; the original is moved into the
    // profile only afterwards.
    auto storage = std::make_unique<SqliteStorage>(std::move(db), path, log);
    return std::unique_ptr<GamesProfileFile>(
        new GamesProfileFile(std::move(storage), path, std::move(log), std::move(loaded)));
}

}  // namespace platform
