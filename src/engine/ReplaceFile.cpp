#include "engine/ReplaceFile.h"

#include <atomic>
#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace engine {

namespace {

ReplaceFileFault& Fault() {
    static ReplaceFileFault fault;
    return fault;
}

// The errno a test's failing disk gives this step of replacing path, or 0.
int InjectedFault(ReplaceStep step, const std::filesystem::path& path) { return Fault() ? Fault()(step, path) : 0; }

std::string Message(int errnum) { return std::error_code(errnum, std::generic_category()).message(); }

// "shot.png" → "shot.png.partial-<pid>-<n>": beside its place, on the same file system.
std::filesystem::path PartialNameFor(const std::filesystem::path& path) {
    static std::atomic<unsigned long> counter{0};
    std::filesystem::path partial = path;
    partial += ".partial-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    return partial;
}

// A folder's entries reach the disk only with the folder's own sync. Its failure loses
// nothing: the file is whole under its name now, and after a crash at worst the old one is
// back.
void SyncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// One replacement: the partial file, written and then moved over its place.
class FileReplacement {
public:
    explicit FileReplacement(std::filesystem::path path);
    ~FileReplacement();  // without Commit: the new content is dropped
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    bool Write(std::string_view piece);
    // Syncs, moves the new content over path and syncs the folder.
    bool Commit();
    const std::string& error() const { return _error; }

private:
    bool Fail(const std::string& step, int errnum);

    std::filesystem::path _path, _partial;
    int _fd = -1;
    bool _failed = false;
    std::string _error;
};

FileReplacement::FileReplacement(std::filesystem::path path) : _path(std::move(path)), _partial(PartialNameFor(_path)) {
    if (const int injected = InjectedFault(ReplaceStep::Create, _path)) {
        Fail("cannot create " + _partial.string(), injected);
        return;
    }
    _fd = ::open(_partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (_fd < 0) Fail("cannot create " + _partial.string(), errno);
}

FileReplacement::~FileReplacement() {
    if (_fd < 0) return;
    ::close(_fd);
    ::unlink(_partial.c_str());
}

bool FileReplacement::Fail(const std::string& step, int errnum) {
    if (!_failed) _error = step + ": " + Message(errnum);
    _failed = true;
    return false;
}

bool FileReplacement::Write(std::string_view piece) {
    if (_failed) return false;
    while (!piece.empty()) {
        if (const int injected = InjectedFault(ReplaceStep::Write, _path)) return Fail("cannot write " + _partial.string(), injected);
        const ssize_t n = ::write(_fd, piece.data(), piece.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return Fail("cannot write " + _partial.string(), n < 0 ? errno : ENOSPC);
        piece.remove_prefix(size_t(n));
    }
    return true;
}

bool FileReplacement::Commit() {
    if (_failed) return false;
    // The content is on the disk before the name moves to it.
    if (const int injected = InjectedFault(ReplaceStep::Sync, _path)) return Fail("cannot write " + _partial.string(), injected);
    if (::fsync(_fd) != 0) return Fail("cannot write " + _partial.string(), errno);
    const int fd = _fd;
    _fd = -1;
    if (::close(fd) != 0) {
        const int errnum = errno;
        ::unlink(_partial.c_str());
        return Fail("cannot write " + _partial.string(), errnum);
    }
    if (::rename(_partial.c_str(), _path.c_str()) != 0) {
        const int errnum = errno;
        ::unlink(_partial.c_str());
        return Fail("cannot rename to " + _path.string(), errnum);
    }
    SyncFolder(_path.parent_path());
    return true;
}

}  // namespace

void SetReplaceFileFault(ReplaceFileFault fault) { Fault() = std::move(fault); }

bool ReplaceFile(const std::filesystem::path& path, std::span<const std::string_view> pieces, std::string& error) {
    FileReplacement file(path);
    for (std::string_view piece : pieces)
        if (!file.Write(piece)) break;
    const bool done = file.Commit();
    if (!done) error = file.error();
    return done;
}

}  // namespace engine
