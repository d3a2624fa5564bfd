/*
 * Appends time-stamped lines to a log that several processes may share, and moves it aside when it
 * reaches its size limit. Open must succeed before Write has any effect. Write then takes the
 * object's mutex and the folder lock, makes sure its descriptor still belongs to the named log,
 * appends, and rotates if needed. A failure to reopen or rotate ends in Stop, after which _fd is
 * -1 and further writes return at once.
 */
#include "platform/desktop/LogFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <system_error>

#include "engine/Log.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

constexpr const char* kLogName = "vortalux.log";
// Only one older log is kept, since each rotation replaces it.
constexpr const char* kOlderName = "vortalux.log.1";

std::string UtcStamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm {};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

// The folder's advisory lock, held for one line's write and whatever rotation follows.
class FolderLock {
public:
    // Waits until the present holder lets go; a signal only restarts the wait.
    explicit FolderLock(int folderFd) : _fd(folderFd) {
        while (::flock(_fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~FolderLock() { ::flock(_fd, LOCK_UN); }
    // A copy would release the lock while the original still relies on it.
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int _fd;
};

// write may take only part of the text, so this goes on from where it stopped. A result of 0
// counts as failure, which keeps the loop from spinning.
bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

}  // namespace

fs::path LogFile::DefaultFolder() {
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && *xdg) return fs::path(xdg) / "vortalux";
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".local" / "state" / "vortalux";
    return {};
}

LogFile::~LogFile() {
    if (_fd >= 0) ::close(_fd);
    if (_folderFd >= 0) ::close(_folderFd);
}

bool LogFile::Open(const fs::path& folder, std::string& why, long maxBytes) {
    if (folder.empty()) {
        why = "no state folder (neither XDG_STATE_HOME nor HOME is set)";
        return false;
    }
    std::lock_guard<std::mutex> guard(_mutex);
    std::error_code ec;
    // A failure here needs no check, as opening the folder next reports it.
    fs::create_directories(folder, ec);
    _path = folder / kLogName;
    _maxBytes = maxBytes > 0 ? maxBytes : kDefaultMaxBytes;
    // This descriptor carries the lock and anchors openat and renameat, so they keep to the same
    // folder even if its path changes. The lock belongs to the open descriptor and does not hold
    // back threads sharing this object; _mutex does that.
    _folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (_folderFd < 0) {
        why = "cannot open the folder " + folder.string() + ": " + std::strerror(errno);
        return false;
    }
    FolderLock lock(_folderFd);
    if (!OpenLog(why)) return false;
    // A log left full by an earlier run is moved aside before the first line.
    if (Size() >= _maxBytes && !Rotate(why)) {
        Stop(why, false);
        return false;
    }
    return true;
}

// Leaves _fd either open on a regular file or at -1. The caller holds the folder lock.
bool LogFile::OpenLog(std::string& why) {
    if (_fd >= 0) ::close(_fd);
    // Not blocking on a pipe with no reader; not following a link planted in its place.
    _fd = ::openat(_folderFd, kLogName, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (_fd < 0) {
        // With O_NOFOLLOW, opening a link fails with ELOOP.
        why = errno == ELOOP ? _path.string() + " is a link, not a regular file"
                             : "cannot write " + _path.string() + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    // A device, or a pipe that has a reader, opens without error and is turned away here.
    if (::fstat(_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(_fd);
        _fd = -1;
        why = _path.string() + " is not a regular file";
        return false;
    }
    return true;
}

// Device and inode together identify a file. After another process rotates, the descriptor still
// points to the moved file while the name means a new one, or none.
bool LogFile::StillTheLog() const {
    struct stat named {}, open {};
    return ::fstatat(_folderFd, kLogName, &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(_fd, &open) == 0 &&
           named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

// On failure gives 0, which never reaches the limit and so causes no rotation.
long LogFile::Size() const {
    struct stat st {};
    return ::fstat(_fd, &st) == 0 ? long(st.st_size) : 0;
}

bool LogFile::Rotate(std::string& why) {
    // If the move fails, _fd stays open on the full log, so Stop can still add its notice there.
    if (::renameat(_folderFd, kLogName, _folderFd, kOlderName) != 0) {  // replaces the one before
        why = _path.string() + " is full and cannot be moved to " + kOlderName + " (" + std::strerror(errno) + ")";
        return false;
    }
    return OpenLog(why);
}

// The notice also goes to stderr, which is the only place for it when the log itself is no longer
// open.
void LogFile::Stop(const std::string& why, bool noteInLog) {
    const std::string notice = "log file: " + why + "; nothing more is written to it in this run";
    if (noteInLog && _fd >= 0) WriteAll(_fd, UtcStamp() + " " + engine::LevelPrefix(engine::LogLevel::Warning) + notice + "\n");
    std::fprintf(stderr, "%s\n", engine::FormatLogLine(engine::LogLevel::Warning, notice).c_str());
    if (_fd >= 0) ::close(_fd);
    _fd = -1;
}

// Takes the mutex because a Write on another thread may be closing the log.
bool LogFile::IsOpen() const {
    std::lock_guard<std::mutex> guard(_mutex);
    return _fd >= 0;
}

void LogFile::Write(const std::string& line) {
    std::lock_guard<std::mutex> guard(_mutex);
    if (_fd < 0) return;
    const std::string text = UtcStamp() + " " + line + "\n";
    FolderLock lock(_folderFd);
    std::string why;
    // Another game sharing the folder may have moved the log aside since the last line.
    if (!StillTheLog() && !OpenLog(why)) {
        Stop(why, false);
        return;
    }
    // The line goes in before the size is looked at, so the log can pass its limit by one line: at
    // 990 bytes of 1000, a 40-byte line makes 1030 and then rotation follows.
    WriteAll(_fd, text);
    if (Size() >= _maxBytes && !Rotate(why)) Stop(why, true);
}

}  // namespace platform
