#include "platform/store/CheckedSqliteFile.h"

#include <algorithm>

#include "platform/store/SqliteFile.h"

namespace platform::sqlitefile {
namespace fs = std::filesystem;

OpenStatus StatusOf(int rc) { return IsUnreadable(rc) ? OpenStatus::Unreadable : OpenStatus::Failed; }

OpenStatus StatementStatusOf(int rc) { return (rc & 0xff) == SQLITE_ERROR ? OpenStatus::Unreadable : StatusOf(rc); }

namespace {

constexpr const char* SQL_SCHEMA = "SELECT type, name, tbl_name, sql FROM sqlite_schema";
constexpr const char* SQL_JOURNAL_MODE = "PRAGMA journal_mode=WAL";
// SQLite's own index of a table's key: named so by SQLite alone, and kept without a statement.
constexpr const char* KEY_INDEX_PREFIX = "sqlite_autoindex_";
constexpr const char* CREATE_TABLE = "CREATE TABLE ";

int Prepare(sqlite3* db, const char* sql, Statement& statement) {
    sqlite3_stmt* s = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    statement.reset(s);
    return rc;
}

// Runs sql, its rows ignored: SQLITE_OK or the failing code with why.
int Exec(sqlite3* db, const std::string& sql, std::string& why) {
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) why = Message(db, rc);
    return rc;
}

// The place of the layout's table named name; tables.size() when it has none.
size_t TableIndex(const Layout& layout, const std::string& name) {
    size_t i = 0;
    while (i < layout.tables.size() && name != layout.tables[i].name) ++i;
    return i;
}

// Marks which of the layout's tables the file holds, when it holds nothing else: a table of
// one of our names made otherwise, a view, a trigger, an index or any other table would make
// the owner's writes fail or do things of their own. Each table there must take its owner's
// statements.
OpenStatus CheckTables(sqlite3* db, const Layout& layout, std::vector<bool>& present, std::string& why) {
    present.assign(layout.tables.size(), false);
    Statement statement;
    int rc = Prepare(db, SQL_SCHEMA, statement);
    std::string foreign;
    if (rc == SQLITE_OK) {
        sqlite3_stmt* s = statement.get();
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            const std::string type = ColumnText(s, 0), name = ColumnText(s, 1);
            const size_t table = TableIndex(layout, ColumnText(s, 2));
            const bool ours = table < layout.tables.size();
            const bool hasSql = sqlite3_column_type(s, 3) != SQLITE_NULL;
            if (type == "table" && ours && hasSql && ColumnText(s, 3) == layout.tables[table].create) {
                present[table] = true;
            } else if (type == "index" && ours && !hasSql && name.rfind(KEY_INDEX_PREFIX, 0) == 0) {
                continue;
            } else if (foreign.empty()) {
                foreign = type + " \"" + name + "\"" + (type == "table" && ours ? " made otherwise" : "");
            }
        }
    }
    if (rc != SQLITE_DONE) {
        why = Message(db, rc);
        return StatusOf(rc);
    }
    if (!foreign.empty()) {
        why = "not the game's own tables alone: " + foreign;
        return OpenStatus::Unreadable;
    }
    for (size_t i = 0; i < layout.tables.size(); ++i) {
        if (!present[i]) continue;
        for (const char* sql : layout.tables[i].statements) {
            Statement probe;
            if ((rc = Prepare(db, sql, probe)) == SQLITE_OK) continue;
            why = "table \"" + std::string(layout.tables[i].name) + "\": " + Message(db, rc);
            return StatementStatusOf(rc);
        }
    }
    return OpenStatus::Ok;
}

// The write-ahead log and the layout's settings of the connection. A write that failed
// fails the attempt, to be tried again; a switch SQLite refuses (the file locked or
// read-only) or a setting it can't make is a note, unless it finds that the file is no
// database after all.
OpenStatus SetUp(sqlite3* db, const Layout& layout, std::vector<std::string>& notes, std::string& why) {
    Statement statement;
    std::string mode;
    int rc = Prepare(db, SQL_JOURNAL_MODE, statement);
    // Run to its end: a new file's switch is written when the statement ends, after its row.
    if (rc == SQLITE_OK)
        while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) mode = ColumnText(statement.get(), 0);
    if (rc == SQLITE_DONE) {
        if (mode != "wal") notes.push_back("write-ahead log not available; journal mode " + mode);
    } else if (IsUnreadable(rc) || (rc & 0xff) == SQLITE_IOERR || (rc & 0xff) == SQLITE_FULL) {
        why = Message(db, rc);
        return StatusOf(rc);
    } else {
        notes.push_back("could not switch to the write-ahead log: " + Message(db, rc));
    }
    for (const char* setting : layout.settings) {
        std::string failure;
        rc = Exec(db, setting, failure);
        if (IsUnreadable(rc)) {
            why = failure;
            return OpenStatus::Unreadable;
        }
        if (rc != SQLITE_OK) notes.push_back(std::string("could not set ") + setting + ": " + failure);
    }
    return OpenStatus::Ok;
}

// The layout's tables the file lacks, made in one transaction (one sync for a new file, not
// one a table). The write lock is taken first, and a table another program made meanwhile is
// left as it is.
OpenStatus MakeTables(sqlite3* db, const Layout& layout, const std::vector<bool>& present, std::string& why) {
    int rc = Exec(db, "BEGIN IMMEDIATE", why);
    for (size_t i = 0; rc == SQLITE_OK && i < layout.tables.size(); ++i) {
        if (present[i]) continue;
        const std::string create = layout.tables[i].create;
        rc = Exec(db, std::string(CREATE_TABLE) + "IF NOT EXISTS " + create.substr(std::string(CREATE_TABLE).size()), why);
    }
    if (rc == SQLITE_OK) rc = Exec(db, "COMMIT", why);
    if (rc != SQLITE_OK && sqlite3_get_autocommit(db) == 0) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return rc == SQLITE_OK ? OpenStatus::Ok : StatusOf(rc);
}

// Everything OpenChecked does, up to the owner's load; the connection is left in opened.
OpenStatus Attempt(const fs::path& path, const Layout& layout, const Load& load, Opened& opened, std::string& why) {
    if (auto problem = CheckBeforeOpening(path)) {
        why = *problem;
        return OpenStatus::Unreadable;
    }
    // The database itself may be whole: it is not moved aside for what lies beside it, and
    // SQLite is not let near a side file it would follow or fail on.
    if (auto problem = SideFilesProblem(path)) {
        why = *problem;
        opened.lasting = true;
        return OpenStatus::Failed;
    }
    int rc = Open(path.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW,
                  layout.openingBusyTimeoutMs, opened.connection, why);
    if (rc != SQLITE_OK) return OpenStatus::Failed;
    sqlite3* db = opened.connection.get();

    // The checks read only: a file that turns out not to be ours is moved aside exactly as it
    // was found. The first reads every page, so it also finds damage a read of the tables
    // would not see (free pages, a key's index), which would make later writes fail for good.
    if ((rc = QuickCheck(db, why)) != SQLITE_OK) return StatusOf(rc);
    std::vector<bool> present;
    if (const OpenStatus tables = CheckTables(db, layout, present, why); tables != OpenStatus::Ok) return tables;
    const bool complete = std::all_of(present.begin(), present.end(), [](bool p) { return p; });
    opened.readOnly = sqlite3_db_readonly(db, "main") == 1;
    if (opened.readOnly && !complete) {
        why = "read-only and without its tables";
        return OpenStatus::Failed;
    }

    if (const OpenStatus setUp = SetUp(db, layout, opened.notes, why); setUp != OpenStatus::Ok) return setUp;
    if (!complete)
        if (const OpenStatus made = MakeTables(db, layout, present, why); made != OpenStatus::Ok) return made;
    if (const OpenStatus loaded = load(db, why); loaded != OpenStatus::Ok) return loaded;
    sqlite3_busy_timeout(db, layout.busyTimeoutMs);
    return OpenStatus::Ok;
}

}  // namespace

Opened OpenChecked(const fs::path& path, const Layout& layout, const Load& load) {
    Opened opened;
    opened.status = Attempt(path, layout, load, opened, opened.why);
    if (opened.status != OpenStatus::Ok) opened.connection.reset();
    return opened;
}

Opened OpenRecovering(const fs::path& path, const Layout& layout, const Load& load, const Recovery& recovery) {
    auto say = [&recovery](const std::string& line) {
        if (recovery.log) recovery.log(line);
    };
    bool movedAside = false, triedAgain = false;
    Opened attempt = OpenChecked(path, layout, load);
    while (true) {
        if (attempt.status == OpenStatus::Unreadable && !movedAside) {
            const std::string kept = recovery.salvage ? recovery.salvage(path) : std::string();
            std::string movedTo, why;
            if (!MoveAside(path, movedTo, why)) {
                attempt.why = "not a readable " + recovery.noun + " (" + attempt.why + ") and could not be moved aside: " + why;
                return attempt;
            }
            say(path.string() + " is not a readable " + recovery.noun + " (" + attempt.why + "); moved aside to " + movedTo +
                "; " + (kept.empty() ? "starting with " + recovery.freshStart : kept));
            movedAside = true;
        } else if (attempt.status == OpenStatus::Failed && !triedAgain && !attempt.lasting) {
            // One failed call (a write while the file is made, a moment of a full disk, a
            // lock) must not cost the whole run its file.
            say("could not open " + path.string() + " (" + attempt.why + "); trying once more");
            triedAgain = true;
        } else {
            return attempt;
        }
        attempt = OpenChecked(path, layout, load);
    }
}

}  // namespace platform::sqlitefile
