/*
 * Opens regular files under a size limit, to be read whole or handed out as a stream.
 * ReadSmallFile and OpenSmallFile both get their descriptor from OpenChecked, which fills in the
 * status and message when it returns -1. On success the descriptor is closed by ReadSmallFile
 * after the last read, or belongs to the stream OpenSmallFile returns.
 */
#include "engine/SmallFileReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/OutsideText.h"

namespace engine {

namespace {

std::string Named(const std::filesystem::path& path) { return OutsideText(path.string()); }

// An open descriptor of a regular file of at most maxBytes, or -1 with the status and why.
int OpenChecked(const std::filesystem::path& path, size_t maxBytes, Links links, SmallFile& result) {
    struct stat st{};
    const bool follow = links == Links::Follow;
    // lstat looks at the link itself, so under Links::Refuse it fails the regular-file test below.
    if ((follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) {
        // ENOTDIR means a parent in the path is no folder, so the file can't exist either. Missing
        // leaves why empty, which OpenSmallFile's callers rely on.
        result.status = errno == ENOENT || errno == ENOTDIR ? SmallFile::Status::Missing : SmallFile::Status::Unreadable;
        if (result.status == SmallFile::Status::Unreadable)
            result.why = Named(path) + " can't be read: " + std::strerror(errno);
        return -1;
    }
    // Used on both looks, by path and by descriptor, so the two apply the same rules. A file of
    // exactly maxBytes passes.
    auto refuse = [&](const struct stat& s) {
        if (!S_ISREG(s.st_mode)) {
            result.status = SmallFile::Status::NotRegular;
            result.why = Named(path) + " is " + FileKind(s.st_mode) + ", not a regular file; not read";
            return true;
        }
        if (uint64_t(s.st_size) > maxBytes) {
            result.status = SmallFile::Status::TooLarge;
            result.why = Named(path) + " holds " + std::to_string(uint64_t(s.st_size)) + " bytes, more than the " +
                         std::to_string(maxBytes) + " it may; not read";
            return true;
        }
        return false;
    };
    if (refuse(st)) return -1;
    // Without O_NONBLOCK, opening a FIFO for reading would wait for a writer; O_NOCTTY keeps a
    // terminal from becoming the controlling one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (follow ? 0 : O_NOFOLLOW));
    if (fd < 0 && errno == ELOOP && !follow) {
        // A link put there after the first look.
        result.status = SmallFile::Status::NotRegular;
        result.why = Named(path) + " is a symbolic link, not a regular file; not read";
        return -1;
    }
    if (fd < 0) {
        result.status = errno == ENOENT ? SmallFile::Status::Missing : SmallFile::Status::Unreadable;
        if (result.status == SmallFile::Status::Unreadable)
            result.why = Named(path) + " can't be opened: " + std::strerror(errno);
        return -1;
    }
    // What was opened may have been put there after the first look.
    if (::fstat(fd, &st) != 0 || refuse(st)) {
        // An empty why means fstat itself failed, as refuse sets a message whenever it returns
        // true; errno is then still fstat's.
        if (result.why.empty()) {
            result.status = SmallFile::Status::Unreadable;
            result.why = Named(path) + " can't be read: " + std::strerror(errno);
        }
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

SmallFile ReadSmallFile(const std::filesystem::path& path, size_t maxBytes, Links links) {
    SmallFile result;
    const int fd = OpenChecked(path, maxBytes, links, result);
    if (fd < 0) return result;
    std::string bytes;
    char buffer[16 * 1024];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal interrupted the read before any data came; nothing is lost by trying again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            result.status = SmallFile::Status::Unreadable;
            result.why = Named(path) + " can't be read: " + std::strerror(errno);
            ::close(fd);
            return result;
        }
        if (n == 0) break;
        // Tested before appending, so bytes never exceeds the limit: with 10 allowed and 8 held, a
        // read of 3 ends here. result.bytes stays empty, with no partial content.
        if (bytes.size() + size_t(n) > maxBytes) {
            result.status = SmallFile::Status::TooLarge;
            result.why = Named(path) + " grew beyond the " + std::to_string(maxBytes) + " bytes it may; not read";
            ::close(fd);
            return result;
        }
        bytes.append(buffer, size_t(n));
    }
    ::close(fd);
    result.status = SmallFile::Status::Read;
    result.bytes = std::move(bytes);
    return result;
}

std::FILE* OpenSmallFile(const std::filesystem::path& path, size_t maxBytes, std::string& why, Links links) {
    SmallFile result;
    why.clear();
    const int fd = OpenChecked(path, maxBytes, links, result);
    if (fd < 0) {
        why = result.why;
        return nullptr;
    }
    // Reads of a regular file never wait; the stream may block as any file read does.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // From here the stream owns the descriptor and the caller's fclose closes it; only when fdopen
    // fails must it be closed here.
    std::FILE* file = ::fdopen(fd, "rb");
    if (!file) {
        why = Named(path) + " can't be read: " + std::strerror(errno);
        ::close(fd);
    }
    return file;
}

const char* FileKind(mode_t mode) {
    // Matches only a mode from lstat, since stat follows the link and reports its target.
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISDIR(mode)) return "a folder";
    return "not a regular file";
}

}  // namespace engine
