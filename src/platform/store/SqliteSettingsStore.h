#pragma once
// Stored settings in SQLite: the file "prefs.sqlite3" in the data folder, one table
// prefs(key TEXT PRIMARY KEY, value TEXT NOT NULL), write-ahead log.
//
// The whole table is read into memory when the store is opened; reads never touch the file.
// Commit() writes the changes since the last successful commit in one transaction
// (BEGIN IMMEDIATE ... COMMIT). It never waits for a lock: when another connection holds the
// database, the disk is full or the file can't be written, the changes stay pending, the
// failure is logged once and the next Commit() tries again.
//
// Durability: synchronous=NORMAL. In WAL mode every commit is atomic and survives a crash of
// the game; only a power cut or OS crash can undo the last few commits (never corrupting the
// file). FULL would add an fsync to every frame that writes, which on phone flash can cost
// milliseconds per spin; losing the last spin to a power cut is the better trade.
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/store/SettingsStore.h"

namespace platform {

class SqliteSettingsStore final : public CachedSettingsStore {
public:
    static constexpr const char* FILE_NAME = "prefs.sqlite3";

    // Creates `dataDir` if needed and opens its prefs.sqlite3. A file that is not a readable
    // database of ours is moved aside, never deleted — renamed to
    // "prefs.sqlite3.corrupt-<UTC yyyymmddThhmmssZ>" with its "-wal", "-shm" and "-journal"
    // files renamed alongside (".corrupt-<stamp>-wal", ...) — and the store starts with
    // the entries that could still be read from it, if any. A file that holds anything
    // but the store's table (other columns or constraints, triggers, views, other tables)
    // is not ours either. A symbolic link is never followed. When the file can be read but
    // not written, the store plays from its entries and keeps trying (IsWritable()).
    // nullptr (with a log line) only when no database can be opened at all, e.g. the folder
    // can't be created or the file stays locked by another program; the caller then keeps its
    // settings in memory.
    static std::unique_ptr<SqliteSettingsStore> Open(const std::filesystem::path& dataDir,
                                                     LogFunction log);

    // Commits what is pending (waiting up to a second for a lock); logs what could not be
    // stored.
    ~SqliteSettingsStore() override;

    SqliteSettingsStore(const SqliteSettingsStore&) = delete;
    SqliteSettingsStore& operator=(const SqliteSettingsStore&) = delete;

    const std::filesystem::path& Path() const { return _path; }

    // The entries of the saved game in `dataDir`, read without changing anything there: no
    // folder or file is created, nothing is moved aside, the journal mode stays, a running
    // game is not disturbed. For tools (--dump-store) and for a start that can't write. A
    // "-wal" beside it that is no file (a folder, a FIFO, a link) holds no log SQLite may
    // read: the file is read as it stands, without it, and the note says so.
    struct ReadResult {
        enum Status { Ok, Missing, Unreadable } status = Missing;
        std::map<std::string, std::string> entries;
        std::string why;  // for Missing and Unreadable
        std::string note;  // for Ok: what was left out (a log beside it that is no file)
    };
    static ReadResult ReadOnly(const std::filesystem::path& dataDir);

    struct Database;  // the connection and its prepared statements (SQLite stays in the .cpp)

    // False while the file can't be written (opened read-only, or not opened at all because
    // its folder or disk is read-only or full): the entries read are played from, changes
    // stay pending, and every commit (at most once a second) tries to open it for writing.
    bool IsWritable() const override;

protected:
    bool WriteChanges(const Changes& changes, std::string& why) override;

private:
    SqliteSettingsStore(std::unique_ptr<Database> db, std::filesystem::path path, LogFunction log);
    // One transaction of `changes`: SQLITE_OK, or the failing result code with all undone.
    int WriteOnce(const Changes& changes, std::string& why);
    // A new connection for writing, unless one was tried less than a second ago and no write
    // has got through since.
    bool Reopen(std::string& why);

    std::unique_ptr<Database> _db;  // null until the file could be opened
    std::filesystem::path _path;
    std::chrono::steady_clock::time_point _nextReopen{};
    bool _reopenSaid = false;  // "opened for writing again" logged since the last write that got through
};

}  // namespace platform
