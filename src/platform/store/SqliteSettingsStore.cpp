#include "platform/store/SqliteSettingsStore.h"

#include "platform/store/CheckedSqliteFile.h"
#include "platform/store/SqliteFile.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <system_error>

namespace platform {
namespace fs = std::filesystem;

namespace {

using sqlitefile::CheckBeforeOpening;
using sqlitefile::ColumnText;
using sqlitefile::Connection;
using sqlitefile::Exists;
using sqlitefile::FileUri;
using sqlitefile::IsUnreadable;
using sqlitefile::Message;
using sqlitefile::OpenStatus;
using sqlitefile::Statement;

// Waiting for a lock is allowed when opening and closing; a commit during play never waits
// (it would stall the frame) and simply tries again at the next frame.
constexpr int OPEN_BUSY_TIMEOUT_MS = 2000;
constexpr int CLOSE_BUSY_TIMEOUT_MS = 1000;

constexpr const char* SQL_SYNCHRONOUS = "PRAGMA synchronous=NORMAL";
// The log is folded into the database every 64 pages and cut back to 256 KiB afterwards, so
// it stays small on a small disk (the default lets it grow to 4 MiB and stay that size).
constexpr const char* SQL_AUTOCHECKPOINT = "PRAGMA wal_autocheckpoint=64";
constexpr const char* SQL_JOURNAL_LIMIT = "PRAGMA journal_size_limit=262144";
// A connection that could not write is opened again at most this often.
constexpr auto REOPEN_INTERVAL = std::chrono::seconds(1);
constexpr const char* SQL_CREATE =
    "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL) "
    "WITHOUT ROWID";
constexpr const char* SQL_SELECT = "SELECT key, value FROM prefs";
constexpr const char* SQL_BEGIN = "BEGIN IMMEDIATE";
constexpr const char* SQL_COMMIT = "COMMIT";
constexpr const char* SQL_ROLLBACK = "ROLLBACK";
constexpr const char* SQL_UPSERT =
    "INSERT INTO prefs (key, value) VALUES (?1, ?2) "
    "ON CONFLICT (key) DO UPDATE SET value = excluded.value";
constexpr const char* SQL_DELETE = "DELETE FROM prefs WHERE key = ?1";
constexpr const char* SQL_CLEAR = "DELETE FROM prefs";

// Runs a prepared statement once and makes it ready for the next run.
int Run(sqlite3* db, sqlite3_stmt* statement, std::string* why = nullptr) {
    int rc = sqlite3_step(statement);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW && why != nullptr) *why = Message(db, rc);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return rc;
}

bool BindText(sqlite3_stmt* statement, int index, const std::string& text) {
    // SQLITE_STATIC: the strings outlive the step that uses them.
    return sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_STATIC,
                               SQLITE_UTF8) == SQLITE_OK;
}

}  // namespace

namespace {

// True when the connection's database holds no table, index or view at all.
bool IsEmptyDatabase(sqlite3* db) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_schema", -1, &s, nullptr) != SQLITE_OK) return false;
    Statement statement(s);
    return sqlite3_step(s) == SQLITE_ROW && sqlite3_column_int64(s, 0) == 0;
}

// Reads every row of the store's table in `path`, opened read-only with the URI's `query`;
// `alone` keeps the log's index in memory (exclusive locking, no shared-memory file).
// SQLITE_OK, SQLITE_EMPTY for a database that holds nothing yet, or the failing code.
int ReadTable(const fs::path& path, const char* query, bool alone, std::map<std::string, std::string>& entries,
              std::string& why) {
    // The exclusive lock needs a file opened for writing; nothing is written through it (no
    // checkpoint at its close, queries only), and nothing is created.
    const int access = alone ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
    Connection connection;
    int rc = sqlitefile::Open(FileUri(path, alone ? "mode=rw" : query),
                              access | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW,
                              OPEN_BUSY_TIMEOUT_MS, connection, why);
    if (rc != SQLITE_OK) return rc;
    sqlite3* raw = connection.get();
    if (alone && (rc = sqlitefile::ReadOnly(raw, true, why)) != SQLITE_OK) return rc;
    sqlite3_stmt* s = nullptr;
    rc = sqlite3_prepare_v2(raw, SQL_SELECT, -1, &s, nullptr);
    Statement statement(s);
    if (rc != SQLITE_OK) {
        why = Message(raw, rc);
        // A database with nothing in it was being made when it stopped: no saved game yet.
        return (rc & 0xff) == SQLITE_ERROR && IsEmptyDatabase(raw) ? SQLITE_EMPTY : rc;
    }
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) entries[ColumnText(s, 0)] = ColumnText(s, 1);
    if (rc != SQLITE_DONE) {
        why = Message(raw, rc);
        return rc;
    }
    return SQLITE_OK;
}

// Reads the table of `path` without changing anything (see ReadOnly). With keepPartial, rows
// read before an error are kept: what a damaged file still gives.
SqliteSettingsStore::ReadResult ReadEntriesOf(const fs::path& path, bool keepPartial) {
    using ReadResult = SqliteSettingsStore::ReadResult;
    ReadResult result;
    auto fail = [&](ReadResult::Status status, std::string why) {
        result.status = status;
        result.why = std::move(why);
        if (!keepPartial) result.entries.clear();
        return result;
    };
    try {
        std::error_code ec;
        const auto type = fs::symlink_status(path, ec).type();
        if (type == fs::file_type::not_found) return fail(ReadResult::Missing, "no saved game in " + path.parent_path().string());
        if (type != fs::file_type::regular) return fail(ReadResult::Unreadable, path.string() + " is not a regular file");
        if (auto why = CheckBeforeOpening(path)) return fail(ReadResult::Unreadable, path.string() + ": " + *why);
        // An empty file is a database whose making was cut short: no saved game yet.
        if (fs::file_size(path, ec) == 0 && !ec && !Exists(path.string() + "-wal"))
            return fail(ReadResult::Missing, path.string() + " holds no saved game yet");
        // With a write-ahead log beside it the file is read as a reader beside its writer;
        // without one the file is all there is, and is read as it stands (no side files made).
        // A log that is no file is no log: the file is all there is then too.
        const auto logProblem = sqlitefile::SideFileProblem(path, "-wal");
        const bool hasLog = !logProblem && Exists(path.string() + "-wal");
        // A shared index that is no file can't be used (a link would be written through).
        const bool sharedIndex = !sqlitefile::SideFileProblem(path, "-shm");
        if (logProblem) result.note = *logProblem + ": read without it";
        std::string why;
        int rc = hasLog && !sharedIndex ? SQLITE_CANTOPEN
                                        : ReadTable(path, hasLog ? "mode=ro" : "immutable=1", false, result.entries, why);
        if (rc != SQLITE_OK && hasLog && !IsUnreadable(rc) && rc != SQLITE_ERROR) {
            // A reader beside its writer needs the shared-memory file, which a full disk may
            // not let it make or grow. Alone with the file (one game per saved game), the
            // log's index can be kept in this process's memory: nothing new on the disk.
            result.entries.clear();
            why.clear();
            rc = ReadTable(path, nullptr, true, result.entries, why);
        }
        if (rc == SQLITE_EMPTY) return fail(ReadResult::Missing, path.string() + ": " + why);
        if (rc != SQLITE_OK) return fail(ReadResult::Unreadable, path.string() + ": " + why);
        result.status = ReadResult::Ok;
        return result;
    } catch (const std::exception& e) {
        return fail(ReadResult::Unreadable, e.what());
    }
}

}  // namespace

SqliteSettingsStore::ReadResult SqliteSettingsStore::ReadOnly(const fs::path& dataDir) {
    std::error_code ec;
    if (!fs::is_directory(dataDir, ec)) {
        ReadResult missing;
        missing.why = "no folder " + dataDir.string();
        return missing;
    }
    return ReadEntriesOf(dataDir / FILE_NAME, false);
}

struct SqliteSettingsStore::Database {
    Connection connection;  // first member: closed after the statements are finalized
    Statement begin, commit, rollback, upsert, erase, clear;
    bool readOnly = false;  // SQLite could open the file for reading only
    sqlite3* db() const { return connection.get(); }
};

namespace {

using ReadResult = SqliteSettingsStore::ReadResult;
using Database = SqliteSettingsStore::Database;
using EntryMap = std::map<std::string, std::string>;

// The saved game's file: its one table, and the connection's settings for a small disk.
const sqlitefile::Layout& StoreLayout() {
    static const sqlitefile::Layout layout{{{"prefs", SQL_CREATE, {SQL_SELECT, SQL_UPSERT}}},
                                           {SQL_SYNCHRONOUS, SQL_AUTOCHECKPOINT, SQL_JOURNAL_LIMIT},
                                           OPEN_BUSY_TIMEOUT_MS,
                                           0};
    return layout;
}

// Prepares every statement the store will run into db and reads the table into entries.
OpenStatus LoadStore(sqlite3* raw, Database& db, EntryMap& entries, std::string& why) {
    Statement select;
    const std::pair<const char*, Statement*> statements[] = {
        {SQL_SELECT, &select},   {SQL_BEGIN, &db.begin},  {SQL_COMMIT, &db.commit}, {SQL_ROLLBACK, &db.rollback},
        {SQL_UPSERT, &db.upsert}, {SQL_DELETE, &db.erase}, {SQL_CLEAR, &db.clear}};
    for (const auto& [sql, statement] : statements) {
        sqlite3_stmt* s = nullptr;
        const int rc = sqlite3_prepare_v3(raw, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
        statement->reset(s);
        if (rc != SQLITE_OK) {
            why = Message(raw, rc);
            return sqlitefile::StatementStatusOf(rc);
        }
    }
    entries.clear();
    int rc;
    while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) entries[ColumnText(select.get(), 0)] = ColumnText(select.get(), 1);
    if (rc != SQLITE_DONE) {
        entries.clear();
        why = Message(raw, rc);
        return sqlitefile::StatusOf(rc);
    }
    return OpenStatus::Ok;
}

// The store's side of opening its file: the statements and entries of the attempt that
// succeeds.
class StoreOpening {
public:
    sqlitefile::Load Load() {
        return [this](sqlite3* raw, std::string& why) {
            _db = std::make_unique<Database>();
            const OpenStatus status = LoadStore(raw, *_db, entries, why);
            if (status != OpenStatus::Ok) _db.reset();  // its statements finalized with the failed attempt
            return status;
        };
    }
    // The database of a successful opening, its connection taken from `opened`.
    std::unique_ptr<Database> Take(sqlitefile::Opened& opened) {
        _db->connection = std::move(opened.connection);
        _db->readOnly = opened.readOnly;
        return std::move(_db);
    }

    EntryMap entries;

private:
    std::unique_ptr<Database> _db;
};

}  // namespace

std::unique_ptr<SqliteSettingsStore> SqliteSettingsStore::Open(const fs::path& dataDir,
                                                               LogFunction log) {
    auto say = [&log](const std::string& line) {
        try {
            if (log) log(line);
        } catch (...) {
        }
    };
    try {
        std::error_code ec;
        fs::create_directories(dataDir, ec);
        if (ec) say("settings: could not create the data folder " + dataDir.string() + ": " +
                    ec.message());
        const fs::path path = dataDir / FILE_NAME;

        StoreOpening opening;
        EntryMap recovered;
        sqlitefile::Recovery recovery{"database", "empty settings", [&say](const std::string& line) { say("settings: " + line); },
                                      [&recovered](const fs::path& damaged) {
                                          // What can still be read of it goes into the new store.
                                          recovered = ReadEntriesOf(damaged, true).entries;
                                          return recovered.empty() ? std::string()
                                                                   : std::to_string(recovered.size()) +
                                                                         " entries that could still be read go into the new file";
                                      }};
        sqlitefile::Opened opened = sqlitefile::OpenRecovering(path, StoreLayout(), opening.Load(), recovery);
        if (opened.status == OpenStatus::Failed && recovered.empty() && fs::is_directory(dataDir, ec)) {
            // It can't be opened for writing (a read-only folder or disk, a full disk): play
            // from what can be read, never from defaults over a saved game, and keep trying.
            auto read = ReadEntriesOf(path, false);
            if (read.status != ReadResult::Unreadable) {
                say("settings: cannot write " + path.string() + " (" + opened.why + "); " +
                    (read.status == ReadResult::Ok ? "playing from its " + std::to_string(read.entries.size()) + " entries"
                                                   : std::string("no saved game yet")) +
                    "; progress is kept in memory and stored once the file can be written");
                std::unique_ptr<SqliteSettingsStore> store(new SqliteSettingsStore(nullptr, path, std::move(log)));
                store->LoadEntries(std::move(read.entries));
                return store;
            }
        }
        if (opened.status != OpenStatus::Ok) {
            say("settings: could not open " + path.string() + " (" + opened.why +
                "); settings are kept in memory only");
            return nullptr;
        }
        for (const std::string& note : opened.notes) say("settings: " + note);
        std::unique_ptr<Database> db = opening.Take(opened);
        if (db->readOnly)
            say("settings: " + path.string() + " is read-only; progress is kept in memory and stored once it can be written");

        std::unique_ptr<SqliteSettingsStore> store(
            new SqliteSettingsStore(std::move(db), path, std::move(log)));
        store->LoadEntries(std::move(opening.entries));
        for (const auto& [key, value] : recovered) store->SetString(key, value);
        return store;
    } catch (const std::exception& e) {
        say(std::string("settings: could not open the store: ") + e.what());
    } catch (...) {
        say("settings: could not open the store");
    }
    return nullptr;
}

SqliteSettingsStore::SqliteSettingsStore(std::unique_ptr<Database> db, fs::path path,
                                         LogFunction log)
    : CachedSettingsStore(std::move(log)), _db(std::move(db)), _path(std::move(path)) {}

SqliteSettingsStore::~SqliteSettingsStore() {
    try {
        if (HasPendingChanges()) {
            _nextReopen = {};  // one last try, now
            if (_db) sqlite3_busy_timeout(_db->db(), CLOSE_BUSY_TIMEOUT_MS);
            if (!Commit())
                Log("settings: closing with " + std::to_string(PendingChangeCount()) +
                    " change(s) that could not be stored; they are lost");
        }
        if (std::string why; _db && !sqlitefile::FoldLog(_db->db(), why))
            Log("settings: could not fold the log into " + _path.string() + " at closing (" + why +
                "); it stays beside the file and is folded in at the next start");
    } catch (...) {
    }
}

bool SqliteSettingsStore::IsWritable() const { return _db && !_db->readOnly; }

bool SqliteSettingsStore::Reopen(std::string& why) {
    const auto now = std::chrono::steady_clock::now();
    if (now < _nextReopen) {
        if (why.empty()) why = "waiting to open the file for writing again";
        return false;
    }
    // The first opening after writes got through is tried at once (the connection may have
    // lost its file); until a write gets through again, one a second at most, since a file
    // that opens may still refuse every write.
    _nextReopen = now + REOPEN_INTERVAL;
    StoreOpening opening;  // its entries are ignored: those in memory are the newer ones
    sqlitefile::Opened opened = sqlitefile::OpenChecked(_path, StoreLayout(), opening.Load());
    if (opened.status != OpenStatus::Ok || opened.readOnly) {
        why = opened.status == OpenStatus::Ok ? "the file is read-only" : "cannot open it for writing: " + opened.why;
        return false;
    }
    _db = opening.Take(opened);
    // Said once until a write gets through, not at every opening that a write then fails.
    if (!_reopenSaid) Log("settings: " + _path.string() + " opened for writing again");
    _reopenSaid = true;
    return true;
}

namespace {

// Failures that a fresh connection may not have: the file or folder was read-only, or the
// connection lost its file.
bool ReopenMayHelp(int rc) {
    switch (rc & 0xff) {
        case SQLITE_READONLY:
        case SQLITE_IOERR:
        case SQLITE_CANTOPEN:
        case SQLITE_FULL:
            return true;
        default:
            return false;
    }
}

}  // namespace

bool SqliteSettingsStore::WriteChanges(const Changes& changes, std::string& why) {
    if (!IsWritable() && !Reopen(why)) return false;
    int rc = WriteOnce(changes, why);
    if ((rc & 0xff) == SQLITE_FULL) {
        // The log may be what fills the disk: fold it into the database, cut it to nothing
        // and try once more.
        sqlite3_wal_checkpoint_v2(_db->db(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        why.clear();
        rc = WriteOnce(changes, why);
    }
    if (rc != SQLITE_OK && ReopenMayHelp(rc) && Reopen(why)) rc = WriteOnce(changes, why);
    if (rc == SQLITE_OK) {
        _nextReopen = {};
        _reopenSaid = false;
    }
    return rc == SQLITE_OK;
}

int SqliteSettingsStore::WriteOnce(const Changes& changes, std::string& why) {
    sqlite3* db = _db->db();
    auto failed = [&](int rc) {
        if (sqlite3_get_autocommit(db) == 0) Run(db, _db->rollback.get());
        return rc == SQLITE_OK ? SQLITE_ERROR : rc;
    };
    int rc = Run(db, _db->begin.get(), &why);
    if (rc != SQLITE_DONE) return failed(rc);
    if (changes.clearAll && (rc = Run(db, _db->clear.get(), &why)) != SQLITE_DONE) return failed(rc);
    for (const std::string& key : changes.keys) {
        auto it = changes.entries.find(key);
        sqlite3_stmt* statement = it != changes.entries.end() ? _db->upsert.get() : _db->erase.get();
        if (!BindText(statement, 1, key) ||
            (it != changes.entries.end() && !BindText(statement, 2, it->second))) {
            why = Message(db, sqlite3_errcode(db));
            sqlite3_clear_bindings(statement);
            return failed(sqlite3_errcode(db));
        }
        if ((rc = Run(db, statement, &why)) != SQLITE_DONE) return failed(rc);
    }
    if ((rc = Run(db, _db->commit.get(), &why)) != SQLITE_DONE) return failed(rc);
    return SQLITE_OK;
}

}  // namespace platform
