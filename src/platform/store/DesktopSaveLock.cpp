#include "platform/store/DesktopSaveLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace platform {

namespace {

// flock(2) without waiting: 0, or the errno that refused it.
int LockNow(int fd) {
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

}  // namespace

DesktopSaveLock::~DesktopSaveLock() {
    // Closing drops the locks.
    if (_fileFd >= 0) close(_fileFd);
    if (_folderFd >= 0) close(_folderFd);
}

DesktopSaveLock::Result DesktopSaveLock::Acquire(const std::filesystem::path& dataDir, std::string& why) {
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);

    // The folder itself first: no file put in its place (a rename, a copy moved over it) can
    // take this lock away, since a folder can't be replaced while it holds the saved game.
    const std::string folder = dataDir.empty() ? std::string(".") : dataDir.string();
    const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) {
        why = folder + ": " + std::strerror(errno);
        return Result::Unavailable;
    }
    if (const int error = LockNow(folderFd); error == 0) {
        _folderFd = folderFd;
    } else {
        close(folderFd);
        if (error == EWOULDBLOCK) return Result::AlreadyRunning;
        // A file system that can't lock a folder (NFS emulates flock with write locks, which
        // a folder opened for reading can't take): the lock file below is the lock there, as
        // it always was.
    }

    // The lock file, as earlier versions of the game lock it, so that one of them started on
    // this folder is refused too. O_NOFOLLOW: a link planted in the folder does not make us
    // create or lock another file.
    const std::string path = (dataDir / FILE_NAME).string();
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == ENOSPC || errno == EDQUOT))
        fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);  // flock works on a read-only file too
    if (fd < 0) {
        why = path + ": " + std::strerror(errno);
        return Result::Unavailable;
    }
    if (const int error = LockNow(fd); error != 0) {
        close(fd);
        if (error == EWOULDBLOCK) return Result::AlreadyRunning;
        why = path + ": " + std::strerror(error);
        return Result::Unavailable;
    }
    _fileFd = fd;
    return Result::Held;
}

}  // namespace platform
