#pragma once
// A copy of the saved game in one file, made with SQLite's backup API: the database and what
// its write-ahead log holds, as of one commit, also while a game plays on it (a reader beside
// its writer). The copy is a database of its own in the rollback journal mode, with no side
// file; put in place as prefs.sqlite3 of a data folder (with that game closed and no
// prefs.sqlite3-wal left there) it is the saved game.
#include <cstddef>
#include <filesystem>
#include <string>

namespace platform {

struct SaveBackupResult {
    enum Status {
        Written,    // target holds the copy
        BadTarget,  // target is no place for a copy (a folder, the saved game itself, ...)
        NoSave,     // the data folder holds no saved game
        Failed,     // the saved game could not be read or the copy not written
    } status = Failed;
    size_t entries = 0;  // entries of the copy, when written
    std::string why;     // one line, for anything but Written
};

// Copies dataDir's saved game into target, a regular file (new or replaced, keeping its mode)
// in a folder that exists, not the data folder: written under a short name of its own in
// that folder (".vortalux-backup-<pid>-<n>", which a later backup removes when a killed one
// left it), checked, synced and then moved over it, so that target holds either what it held
// or the whole copy. Never creates, changes or folds anything into the saved game: it is read
// as it stands when no log lies beside it, else read-only beside its log. On a full disk,
// where no shared-memory file can be made for the log's index, the saved game is read alone,
// as a game starting there reads it. Waits up to about two seconds for a program that holds
// the saved game with exclusive locking.
SaveBackupResult BackupSave(const std::filesystem::path& dataDir, const std::filesystem::path& target);

}  // namespace platform
