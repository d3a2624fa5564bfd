#pragma once
// The one way the game opens its own SQLite files (the saved game, the games profile, the
// reminders' schedule): judged before SQLite sees it, opened without following a link, every
// page checked, then exactly its own tables, all before anything is written; then set up, its
// missing tables made, and read by its owner. At the game's start a file that is not ours is
// moved aside (never erased) and made again, and a failed opening is tried once more.
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/store/SqliteFile.h"

namespace platform::sqlitefile {

// One table of a file: the statement that makes it, exactly as SQLite keeps it in the schema
// ("CREATE TABLE name ..."), and the statements its owner runs on it.
struct Table {
    const char* name;
    const char* create;
    std::vector<const char*> statements;
};

// What one of the game's files holds and how a connection to it is set up.
struct Layout {
    // The file holds these tables as they are made here (and SQLite's own indexes of their
    // keys) and nothing else; those missing are made.
    std::vector<Table> tables;
    // Pragmas of each connection, run after the switch to the write-ahead log.
    std::vector<const char*> settings;
    int openingBusyTimeoutMs = 2000;  // how long the opening waits for a lock
    int busyTimeoutMs = 0;            // how long the owner's statements wait afterwards
};

enum class OpenStatus {
    Ok,
    Unreadable,  // not a readable file of ours: a recovering opening moves it aside
    Failed,      // can't be opened now: locked, a full disk, read-only without its tables, ...
};

struct Opened {
    OpenStatus status = OpenStatus::Failed;
    Connection connection;  // when Ok
    bool readOnly = false;  // SQLite could open the file for reading only
    std::string why;        // when not Ok
    bool lasting = false;   // Failed for what lies beside the file: trying again at once won't help
    std::vector<std::string> notes;  // worth a log line, not a failure
};

// Unreadable for a result code that says the file is no database we can read, else Failed.
OpenStatus StatusOf(int rc);
// The same for preparing one of the owner's statements, once its tables are known to be
// there: SQLITE_ERROR, too, then means a table that is not ours.
OpenStatus StatementStatusOf(int rc);

// The owner's part, once the file is known to be its own and is set up: prepares its
// statements and reads what it keeps in memory. It may run at each attempt, so it starts over
// each time. Ok, or what failed with why (classified with StatusOf, StatementStatusOf).
using Load = std::function<OpenStatus(sqlite3* db, std::string& why)>;

// One attempt at the file at path, created when missing. Nothing is moved aside: for tools
// that leave a file as they find it, and for opening a file again during play.
Opened OpenChecked(const std::filesystem::path& path, const Layout& layout, const Load& load);

// What the game's start says and keeps when its file is not ours.
struct Recovery {
    std::string noun;        // "... is not a readable <noun>"
    std::string freshStart;  // what the new file starts with: "starting with <freshStart>"
    std::function<void(const std::string&)> log;
    // When given, called before the file is moved aside to keep what can still be read of it;
    // it says what the new file starts with instead (empty: nothing could be kept).
    std::function<std::string(const std::filesystem::path&)> salvage;
};

// The game's start: OpenChecked, where a file that is not ours is moved aside with its side
// files (MoveAside) and made again, and a failed attempt is tried once more at once, each at
// most once, whichever attempt finds the need. Unreadable when the file could not be moved
// aside, Failed when none could be opened; why says so.
Opened OpenRecovering(const std::filesystem::path& path, const Layout& layout, const Load& load,
                      const Recovery& recovery);

}  // namespace platform::sqlitefile
