#include "platform/store/DesktopSaveLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace platform {

DesktopSaveLock::~DesktopSaveLock() {
    if (_fd >= 0) close(_fd);  // closing drops the lock
}

DesktopSaveLock::Result DesktopSaveLock::Acquire(const std::filesystem::path& dataDir, std::string& why) {
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    const std::string path = (dataDir / FILE_NAME).string();
    // O_NOFOLLOW: a link planted in the folder does not make us create or lock another file.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == ENOSPC || errno == EDQUOT))
        fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);  // flock works on a read-only file too
    if (fd < 0) {
        why = path + ": " + std::strerror(errno);
        return Result::Unavailable;
    }
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        const int error = errno;
        close(fd);
        if (error == EWOULDBLOCK) return Result::AlreadyRunning;
        why = path + ": " + std::strerror(error);
        return Result::Unavailable;
    }
    _fd = fd;
    return Result::Held;
}

}  // namespace platform
