#include "platform/store/SaveBackup.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>

#include "engine/OutsideText.h"
#include "platform/store/SqliteFile.h"
#include "platform/store/SqliteSettingsStore.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

using sqlitefile::ColumnText;
using sqlitefile::Connection;
using sqlitefile::Message;
using sqlitefile::Statement;

// How long the copy waits for a game that holds the saved game to itself.
constexpr int BUSY_TIMEOUT_MS = 2000;

std::string Shown(const fs::path& p) { return engine::QuotedOutsideText(p.string()); }

std::string Errno(int errnum) { return std::error_code(errnum, std::generic_category()).message(); }

SaveBackupResult Fail(SaveBackupResult::Status status, std::string why) {
    SaveBackupResult r;
    r.status = status;
    r.why = std::move(why);
    return r;
}

// The path as the system will find it: its folder resolved, the name kept (a link named as
// target is the target, not what it points to).
fs::path Resolved(const fs::path& p) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(p, ec).lexically_normal();
    if (ec) return p;
    const fs::path folder = fs::weakly_canonical(absolute.parent_path(), ec);
    return ec ? absolute : folder / absolute.filename();
}

// Why target is no place for the copy of the saved game at save; "" when it is one.
std::string TargetProblem(const fs::path& target, const fs::path& save) {
    if (target.empty()) return "needs a file to write";
    std::error_code ec;
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    if (target.filename().empty() || target.filename() == "." || target.filename() == "..")
        return Shown(target) + " names a folder: name the file to write";
    if (!fs::is_directory(folder, ec)) return "no folder " + Shown(folder);
    const auto type = fs::symlink_status(target, ec).type();
    if (type == fs::file_type::directory) return Shown(target) + " is a folder: name the file to write";
    if (type == fs::file_type::symlink) return Shown(target) + " is a symbolic link: name the file itself";
    if (type != fs::file_type::not_found && type != fs::file_type::regular)
        return Shown(target) + " is not a regular file";
    // Never the saved game or a file SQLite keeps beside it, by any spelling or hard link.
    const fs::path resolved = Resolved(target);
    for (const char* side : {"", "-wal", "-shm", "-journal"}) {
        fs::path own = save;
        own += side;
        const bool same = Resolved(own) == resolved ||
                          (type == fs::file_type::regular && fs::exists(own, ec) && fs::equivalent(own, target, ec));
        if (same) return Shown(target) + (*side ? " is a file of the saved game itself" : " is the saved game itself");
    }
    // SQLite pairs a database with whatever log lies beside it: the copy would not be itself.
    for (const char* side : {"-wal", "-journal"}) {
        fs::path beside = target;
        beside += side;
        if (fs::symlink_status(beside, ec).type() != fs::file_type::not_found)
            return Shown(beside) + " lies beside it and would be read as part of the copy: move it away first";
    }
    return "";
}

// "copy.sqlite3" → "copy.sqlite3.partial-<pid>-<n>": beside its place, on the same file system.
fs::path PartialNameFor(const fs::path& target) {
    static std::atomic<unsigned long> counter{0};
    fs::path partial = target;
    partial += ".partial-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    return partial;
}

// The partial copy and its journal, removed unless the copy was moved into place.
struct PartialFile {
    fs::path path;
    bool kept = false;
    ~PartialFile() {
        if (kept || path.empty()) return;
        std::error_code ec;
        fs::remove(path, ec);
        fs::path journal = path;
        journal += "-journal";
        fs::remove(journal, ec);
    }
};

bool SyncFile(const fs::path& p, std::string& why) {
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        why = "cannot sync " + Shown(p) + ": " + Errno(errno);
        if (fd >= 0) ::close(fd);
        return false;
    }
    ::close(fd);
    return true;
}

void SyncFolder(const fs::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);  // its failure loses nothing: the copy is whole under its name
    ::close(fd);
}

// Runs sql on db; SQLITE_OK or the failing code with why.
int Exec(sqlite3* db, const char* sql, std::string& why) {
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) why = Message(db, rc);
    return rc;
}

// The copy checked as a saved game: its pages whole and the store's table readable. The
// number of entries, or why not.
bool CheckCopy(sqlite3* db, size_t& entries, std::string& why) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &raw, nullptr);
    Statement check(raw);
    if (rc == SQLITE_OK) rc = sqlite3_step(raw);
    if (rc != SQLITE_ROW) {
        why = Message(db, rc);
        return false;
    }
    if (const std::string result = ColumnText(raw, 0); result != "ok") {
        why = "the saved game is damaged (" + engine::OutsideText(result) + ")";
        return false;
    }
    check.reset();
    rc = sqlite3_prepare_v2(db, "SELECT count(*) FROM prefs", -1, &raw, nullptr);
    Statement count(raw);
    if (rc == SQLITE_OK) rc = sqlite3_step(raw);
    if (rc != SQLITE_ROW) {
        why = "no saved game's table in it: " + Message(db, rc);
        return false;
    }
    entries = size_t(sqlite3_column_int64(raw, 0));
    return true;
}

bool IsBusy(int rc) { return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED; }

// Failures of the log's shared index (its file could not be made, grown, mapped or locked): a
// reader alone with the file needs none.
bool IsSharedIndexFailure(int rc) {
    switch (rc) {
        case SQLITE_IOERR_SHMOPEN:
        case SQLITE_IOERR_SHMSIZE:
        case SQLITE_IOERR_SHMMAP:
        case SQLITE_IOERR_SHMLOCK:
        case SQLITE_CANTOPEN:
        case SQLITE_READONLY_CANTINIT:
        case SQLITE_READONLY_CANTLOCK:
            return true;
        default:
            return false;
    }
}

// Copies every page of the saved game at save into the database of copy in one step: SQLITE_DONE,
// or the failing code with why. The saved game is opened for this alone and let go at the
// end; it is never created and never written (query_only). With alone, the log's index is
// kept in this process's memory (exclusive locking, nothing new on the disk, no checkpoint at
// the close), which only works while no game has the file open.
int CopyPages(const fs::path& save, bool alone, sqlite3* copy, std::string& why) {
    Connection source;
    int rc = sqlitefile::Open(save.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX,
                              BUSY_TIMEOUT_MS, source, why);
    if (rc != SQLITE_OK) return rc;
    sqlite3* raw = source.get();
    if ((rc = sqlitefile::ReadOnly(raw, alone, why)) != SQLITE_OK) return rc;
    sqlite3_backup* backup = sqlite3_backup_init(copy, "main", raw, "main");
    if (!backup) {
        why = Message(copy, sqlite3_errcode(copy));
        return sqlite3_errcode(copy);
    }
    rc = sqlite3_backup_step(backup, -1);
    const int finished = sqlite3_backup_finish(backup);
    if (rc == SQLITE_DONE && finished != SQLITE_OK) rc = finished;
    if (rc != SQLITE_DONE) why = Message(copy, rc);  // either side: SQLite's words say which
    return rc;
}

}  // namespace

SaveBackupResult BackupSave(const fs::path& dataDir, const fs::path& target) {
    using Result = SaveBackupResult;
    const fs::path save = dataDir / SqliteSettingsStore::FILE_NAME;
    if (std::string why = TargetProblem(target, save); !why.empty()) return Fail(Result::BadTarget, why);

    std::error_code ec;
    const auto type = fs::symlink_status(save, ec).type();
    if (type == fs::file_type::not_found) return Fail(Result::NoSave, "no saved game in " + Shown(dataDir));
    if (type != fs::file_type::regular) return Fail(Result::Failed, Shown(save) + " is not a regular file");
    // SQLite, even reading, would delete a log it finds beside an empty file.
    if (auto why = sqlitefile::StrayLog(save)) return Fail(Result::Failed, Shown(save) + ": " + *why);

    std::string why;
    // The copy is made under a name of its own, reserved first: SQLite makes a new database
    // in the empty file.
    PartialFile partial{PartialNameFor(target)};
    const int fd = ::open(partial.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        const int errnum = errno;
        partial.path.clear();  // not ours to remove
        return Fail(Result::Failed, "cannot create " + Shown(target) + ": " + Errno(errnum));
    }
    ::close(fd);
    Connection copy;
    std::string openFailure;
    // Nothing else knows of the new file: no lock to wait for.
    if (sqlitefile::Open(partial.path.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX, 0,
                         copy, openFailure) != SQLITE_OK)
        return Fail(Result::Failed, "cannot write " + Shown(target) + ": " + openFailure);
    sqlite3* rawCopy = copy.get();

    // Every page in one step: one read of the saved game, so the copy stands at one commit.
    // First as one more reader beside a running game; when that can't be (a full disk lets no
    // shared-memory file be made for the log's index), alone with the file, as a game that
    // starts on a full disk reads it.
    int rc = CopyPages(save, false, rawCopy, why);
    if (IsSharedIndexFailure(rc)) rc = CopyPages(save, true, rawCopy, why);
    if (IsBusy(rc))
        return Fail(Result::Failed, "the saved game is locked by a program that keeps it to itself (SQLite's "
                                    "exclusive locking): back up again once it has let it go");
    if (rc != SQLITE_DONE)
        return Fail(Result::Failed, "cannot copy the saved game " + Shown(save) + " to " + Shown(target) + ": " + why);

    // One file on its own: the copy leaves the write-ahead log's mode (the game takes it up
    // again when it opens the file).
    if (Exec(rawCopy, "PRAGMA journal_mode=DELETE", why) != SQLITE_OK)
        return Fail(Result::Failed, "cannot write " + Shown(target) + ": " + why);
    Result written;
    if (!CheckCopy(rawCopy, written.entries, why))
        return Fail(Result::Failed, "the copy of " + Shown(save) + " is no saved game: " + why);
    if (const int closed = sqlite3_close(copy.release()); closed != SQLITE_OK)
        return Fail(Result::Failed, "cannot write " + Shown(target) + ": " + sqlite3_errstr(closed));

    if (!SyncFile(partial.path, why)) return Fail(Result::Failed, why);
    if (::rename(partial.path.c_str(), target.c_str()) != 0)
        return Fail(Result::Failed, "cannot move the copy to " + Shown(target) + ": " + Errno(errno));
    partial.kept = true;
    SyncFolder(target.parent_path());
    written.status = Result::Written;
    return written;
}

}  // namespace platform
