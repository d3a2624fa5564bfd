#pragma once
// What the game's SQLite files share (the saved game, the games profile, the reminders'
// schedule): handles that close themselves, telling a file that is not a database from one we
// can't get at now, and moving a damaged file aside with its side files instead of deleting it.
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace platform::sqlitefile {

struct FinalizeStatement {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

struct CloseConnection {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Connection = std::unique_ptr<sqlite3, CloseConnection>;

// The files SQLite keeps beside a database.
inline constexpr const char* SIDE_FILES[] = {"-wal", "-shm", "-journal"};

// Result codes that mean "this file is not a database we can read", as opposed to "we can't
// get at it right now" (locked, I/O error, out of memory, can't open).
bool IsUnreadable(int rc);
// SQLite's words for a failure, with its code.
std::string Message(sqlite3* db, int rc);
std::string ColumnText(sqlite3_stmt* statement, int column);

// A file: URI for path with these query parameters ("mode=ro", "immutable=1"), the path
// percent-encoded where a URI would read it otherwise; opened with SQLITE_OPEN_URI.
std::string FileUri(const std::filesystem::path& path, const char* query);
// Opens the database named `name` (a path, ":memory:" or with SQLITE_OPEN_URI a file: URI)
// with these flags, extended result codes on and a lock waited for up to busyTimeoutMs (0:
// not waited for): SQLITE_OK, or the failing code with SQLite's words in why. connection
// holds what SQLite gave back either way, so that it is closed.
int Open(const std::string& name, int flags, int busyTimeoutMs, Connection& connection, std::string& why);
// Makes db a reader that writes nothing (query_only). With alone, the log's index is kept in
// this process's memory (exclusive locking, no shared-memory file, no checkpoint at the
// close), which works only while nothing else has the file open and needs db opened for
// writing. SQLITE_OK or the failing code with why.
int ReadOnly(sqlite3* db, bool alone, std::string& why);

// Folds the write-ahead log into the database before a close, without waiting for readers.
// A close does this by itself but says nothing when it fails; here the failure comes back
// for the caller to log. Nothing is lost by it: the log stays beside the file and the next
// opening folds it in.
bool FoldLog(sqlite3* db, std::string& why);

// A path that can't be examined counts as there, so that nothing is ever renamed over it.
bool Exists(const std::filesystem::path& p);
// Why the regular file at path is plainly no SQLite database, from its first 16 bytes;
// nullopt when it starts as one.
std::optional<std::string> HeaderProblem(const std::filesystem::path& path);
// "a wal file without its database" when a log or journal that is not empty lies beside an
// empty or missing database at path: SQLite, even reading, would delete it (or play it into a
// database made there). nullopt otherwise.
std::optional<std::string> StrayLog(const std::filesystem::path& path);
// Why the file at path (with its side files) is plainly no database of ours, judged from the
// file system and the header before SQLite sees it: SQLite would follow a symbolic link and
// create a missing target wherever it points, delete a log it finds beside an empty or
// missing database, and replay one into anything else. So: a symbolic link, not a regular
// file, a log or journal without its database, or a header that is not SQLite's. nullopt
// when SQLite should have a look (also when the path can't be examined: SQLite will say).
std::optional<std::string> CheckBeforeOpening(const std::filesystem::path& path);
// Why the side file (SIDE_FILES) beside the database at path is none SQLite may use: a
// symbolic link (SQLite would follow it and write wherever it points), a folder, a FIFO or
// any other thing that is no regular file; nullopt when it is one or is missing.
std::optional<std::string> SideFileProblem(const std::filesystem::path& path, const char* side);
// The first such problem among the database's side files.
std::optional<std::string> SideFilesProblem(const std::filesystem::path& path);
// The result of "PRAGMA quick_check" on db: SQLITE_OK when it found the file whole,
// SQLITE_CORRUPT (with what it found in why) when not, or the code that kept it from looking.
int QuickCheck(sqlite3* db, std::string& why);
// Renames the database and its side files to "<name>.corrupt-<UTC stamp>[-n]" (+ the side
// file's suffix, so the set still opens together). Never deletes anything; on failure says why.
bool MoveAside(const std::filesystem::path& path, std::string& movedTo, std::string& why);

}  // namespace platform::sqlitefile
