#include "platform/store/SaveBackup.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "engine/OutsideText.h"
#include "platform/store/AsideName.h"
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
// A new copy's mode; a copy that replaces a file keeps that file's.
constexpr mode_t NEW_COPY_MODE = 0644;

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

// The folder a target lies in, as the system reads its name.
fs::path FolderOf(const fs::path& target) { return target.parent_path().empty() ? fs::path(".") : target.parent_path(); }

// What the system said when it could not look at p; "" when it could (or found nothing there).
std::string LookFailure(const fs::path& p, const std::error_code& ec) {
    if (!ec || ec == std::errc::no_such_file_or_directory) return "";
    return "cannot look at " + Shown(p) + ": " + ec.message();
}

// The longest file name the folder takes.
size_t NameLimit(const fs::path& folder) {
    const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? size_t(limit) : size_t(NAME_MAX);
}

// Whether folder is the game's data folder, by any spelling or link.
bool IsDataFolder(const fs::path& folder, const fs::path& dataDir) {
    if (Resolved(folder / "x").parent_path() == Resolved(dataDir / "x").parent_path()) return true;
    std::error_code ec;
    const bool same = fs::equivalent(folder, dataDir, ec);
    return same && !ec;
}

// Why target is no place for the copy of the saved game at save, in dataDir; "" when it is one.
std::string TargetProblem(const fs::path& target, const fs::path& dataDir, const fs::path& save) {
    if (target.empty()) return "needs a file to write";
    if (target.native().size() >= PATH_MAX)
        return "the path of the file to write is " + std::to_string(target.native().size()) + " bytes, longer than the " +
               std::to_string(PATH_MAX - 1) + " the system takes";
    std::error_code ec;
    const fs::path folder = FolderOf(target);
    if (target.filename().empty() || target.filename() == "." || target.filename() == "..")
        return Shown(target) + " names a folder: name the file to write";
    const auto folderType = fs::status(folder, ec).type();
    if (std::string failure = LookFailure(folder, ec); !failure.empty()) return failure;
    if (folderType != fs::file_type::directory) return "no folder " + Shown(folder);
    if (const size_t limit = NameLimit(folder); target.filename().native().size() > limit)
        return "the name " + Shown(target.filename()) + " is " + std::to_string(target.filename().native().size()) +
               " bytes, longer than the " + std::to_string(limit) + " its folder takes";
    const auto type = fs::symlink_status(target, ec).type();
    if (std::string failure = LookFailure(target, ec); !failure.empty()) return failure;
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
    // Nor any other name in the data folder: its lock, its other files and what it kept
    // aside are the game's own.
    if (IsDataFolder(folder, dataDir))
        return Shown(target) + " lies in the game's data folder, whose files are the game's own: write the copy elsewhere";
    // SQLite pairs a database with whatever log lies beside it: the copy would not be itself.
    for (const char* side : {"-wal", "-journal"}) {
        fs::path beside = target;
        beside += side;
        const auto sideType = fs::symlink_status(beside, ec).type();
        if (ec == std::errc::filename_too_long) continue;  // no file can lie under a name that long
        if (std::string failure = LookFailure(beside, ec); !failure.empty()) return failure;
        if (sideType != fs::file_type::not_found)
            return Shown(beside) + " lies beside it and would be read as part of the copy: move it away first";
    }
    return "";
}

// The copy is made under a short name of its own in the target's folder, so that a target
// named as long as the folder allows gets one too, and so that what a killed backup left
// there is known for what it is: ".vortalux-backup-<pid>-<n>" and its "-journal".
constexpr const char* PARTIAL_PREFIX = ".vortalux-backup-";
constexpr std::string_view JOURNAL = "-journal";

fs::path PartialNameIn(const fs::path& folder) {
    static std::atomic<unsigned long> counter{0};
    return folder / (PARTIAL_PREFIX + std::to_string(::getpid()) + "-" + std::to_string(++counter));
}

fs::path JournalOf(const fs::path& file) {
    fs::path journal = file;
    journal += JOURNAL;
    return journal;
}

// The partial copy, held under an flock(2) for as long as it is being made: a backup that
// can lock one knows its maker ended without finishing it. Removed with its journal unless
// the copy was moved into place.
class PartialFile {
public:
    PartialFile() = default;
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;
    ~PartialFile() {
        if (!_kept && !_path.empty()) {
            ::unlink(_path.c_str());
            ::unlink(JournalOf(_path).c_str());
        }
        if (_fd >= 0) ::close(_fd);
    }

    // Creates and locks a new partial file in folder with this mode; false with why.
    bool Create(const fs::path& folder, mode_t mode, std::string& why) {
        for (int attempt = 0; attempt < 10; ++attempt) {
            const fs::path path = PartialNameIn(folder);
            const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (fd < 0) {
                if (errno == EEXIST) continue;
                why = Errno(errno);
                return false;
            }
            // Another backup's clearing may have taken the name between the open and the lock.
            // (A file system that can't lock files at all leaves the copy unlocked: no
            // clearing there can lock it either.)
            const bool lockedByOther = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
            struct stat opened{}, named{};
            const bool ours = !lockedByOther && ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 &&
                              opened.st_ino == named.st_ino && opened.st_dev == named.st_dev;
            if (!ours) {
                ::close(fd);
                continue;
            }
            // Best kept: a file system without modes (a memory stick's) takes the copy as it is.
            (void)::fchmod(fd, mode);
            _fd = fd;
            _path = path;
            return true;
        }
        why = "no name of its own free in its folder";
        return false;
    }
    const fs::path& path() const { return _path; }
    // The copy is on the disk: false with why.
    bool Sync(std::string& why) const {
        if (::fsync(_fd) == 0) return true;
        why = "cannot sync the copy: " + Errno(errno);
        return false;
    }
    void Keep() { _kept = true; }

private:
    fs::path _path;
    int _fd = -1;
    bool _kept = false;
};

bool EndsWith(const std::string& text, std::string_view end) {
    return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Whether name is "<target>.partial-<pid>-<n>" (or its journal), as earlier versions named
// the copy, made by a process that has ended.
bool EarlierLeftPartial(const std::string& name, const std::string& target) {
    const std::string prefix = target + ".partial-";
    if (name.rfind(prefix, 0) != 0) return false;
    std::string rest = name.substr(prefix.size());
    if (EndsWith(rest, JOURNAL)) rest.resize(rest.size() - JOURNAL.size());
    const size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string::npos || dash + 1 == rest.size() ||
        rest.find_first_not_of("0123456789-") != std::string::npos || rest.find('-', dash + 1) != std::string::npos)
        return false;
    const long pid = std::strtol(rest.c_str(), nullptr, 10);
    return pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

// Removes the partial copies (and their journals) that backups killed on their way left in
// folder, also those earlier versions left beside target; one being made now is locked by
// its maker and stays.
void ClearLeftPartials(const fs::path& folder, const std::string& target) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (EarlierLeftPartial(name, target) && it->symlink_status(ec).type() == fs::file_type::regular) {
            ::unlink(it->path().c_str());
            continue;
        }
        if (name.rfind(PARTIAL_PREFIX, 0) != 0) continue;
        if (EndsWith(name, JOURNAL)) {
            // A journal without its copy: its backup ended between the two removals.
            if (!PathTaken(folder / name.substr(0, name.size() - JOURNAL.size()))) ::unlink(it->path().c_str());
            continue;
        }
        const int fd = ::open(it->path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat st{};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            ::unlink(JournalOf(it->path()).c_str());
            ::unlink(it->path().c_str());
        }
        ::close(fd);
    }
}

// The mode the copy is given: that of the file it replaces, so that a private copy stays so.
mode_t CopyMode(const fs::path& target) {
    struct stat st{};
    if (::lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return NEW_COPY_MODE & ~mask;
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

// How the saved game is opened for its copy, never for writing it.
enum class SourceReading {
    AsItStands,    // no log beside it: the file is all there is (immutable, no side file made)
    BesideItsLog,  // a reader of the file and its log (read-only: nothing folded in, nothing removed)
    Alone,         // its log's index kept in this process's memory, where no shared one can be made
};

// Copies every page of the saved game at save into the database of copy in one step: SQLITE_DONE,
// or the failing code with why. The saved game is opened for this alone and let go at the
// end; it is never created and never written: opened read-only, or (Alone, which needs a
// connection that could write) as a query-only reader that folds nothing in at its close.
int CopyPages(const fs::path& save, SourceReading reading, sqlite3* copy, std::string& why) {
    Connection source;
    const bool alone = reading == SourceReading::Alone;
    const char* query = alone ? "mode=rw" : reading == SourceReading::AsItStands ? "immutable=1" : "mode=ro";
    const int access = alone ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
    int rc = sqlitefile::Open(sqlitefile::FileUri(save, query), access | SQLITE_OPEN_URI | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX,
                              BUSY_TIMEOUT_MS, source, why);
    if (rc != SQLITE_OK) return rc;
    sqlite3* raw = source.get();
    sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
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
    if (std::string why = TargetProblem(target, dataDir, save); !why.empty()) return Fail(Result::BadTarget, why);

    std::error_code ec;
    const auto type = fs::symlink_status(save, ec).type();
    if (type == fs::file_type::not_found) return Fail(Result::NoSave, "no saved game in " + Shown(dataDir));
    if (type != fs::file_type::regular) return Fail(Result::Failed, Shown(save) + " is not a regular file");
    // SQLite, even reading, would delete a log it finds beside an empty file.
    if (auto why = sqlitefile::StrayLog(save)) return Fail(Result::Failed, Shown(save) + ": " + *why);

    const fs::path folder = FolderOf(target);
    ClearLeftPartials(folder, target.filename().string());
    std::string why;
    // The copy is made under a name of its own, reserved first: SQLite makes a new database
    // in the empty file.
    PartialFile partial;
    if (!partial.Create(folder, CopyMode(target), why))
        return Fail(Result::Failed, "cannot create a file in " + Shown(folder) + " for the copy: " + why);
    Connection copy;
    std::string openFailure;
    // Nothing else knows of the new file: no lock to wait for.
    if (sqlitefile::Open(partial.path().string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX, 0,
                         copy, openFailure) != SQLITE_OK)
        return Fail(Result::Failed, "cannot write " + Shown(target) + ": " + openFailure);
    sqlite3* rawCopy = copy.get();

    // Every page in one step: one read of the saved game, so the copy stands at one commit.
    // First as one more reader beside a running game (or of the file as it stands, when no
    // log lies beside it); when that can't be (a full disk lets no shared-memory file be made
    // for the log's index), alone with the file, as a game that starts on a full disk reads it.
    // A log or shared index that is no file (a folder, a link) is none SQLite may use: the
    // file is read without that log, as the game reads it, or without the shared index.
    const bool hasLog = !sqlitefile::SideFileProblem(save, "-wal") && sqlitefile::Exists(save.string() + "-wal");
    const bool sharedIndex = !sqlitefile::SideFileProblem(save, "-shm");
    const SourceReading first = !hasLog ? SourceReading::AsItStands : sharedIndex ? SourceReading::BesideItsLog : SourceReading::Alone;
    int rc = CopyPages(save, first, rawCopy, why);
    if (first == SourceReading::BesideItsLog && IsSharedIndexFailure(rc)) rc = CopyPages(save, SourceReading::Alone, rawCopy, why);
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

    if (!partial.Sync(why)) return Fail(Result::Failed, "cannot write " + Shown(target) + ": " + why);
    if (::rename(partial.path().c_str(), target.c_str()) != 0)
        return Fail(Result::Failed, "cannot move the copy to " + Shown(target) + ": " + Errno(errno));
    partial.Keep();
    SyncFolder(folder);
    written.status = Result::Written;
    return written;
}

}  // namespace platform
