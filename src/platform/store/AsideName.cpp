#include "platform/store/AsideName.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <system_error>

namespace platform {

namespace {

// Names tried for one file within one second: more taken than this is no accident.
constexpr int MAX_NAMES = 100;

std::string UtcStamp() {
    // system_clock, not time(): glibc's time() reads a coarse clock that can lag a second
    // behind at a second's turn.
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    const size_t n = std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return std::string(text, n);
}

}  // namespace

std::string AsideName(const std::string& name, const std::string& tag, const NameLook& look, std::string& why) {
    const std::string base = name + "." + tag + "-" + UtcStamp();
    std::string aside = base;
    for (int n = 2; n <= MAX_NAMES + 1; ++n) {
        switch (look(aside, why)) {
            case NameState::Free: return aside;
            case NameState::Unusable: return "";
            case NameState::Taken: break;
        }
        aside = base + "-" + std::to_string(n);
    }
    why = "the first " + std::to_string(MAX_NAMES) + " names beside it are taken";
    return "";
}

std::string AsideName(const std::string& name, const std::string& tag, const std::function<bool(const std::string&)>& taken) {
    std::string why;
    return AsideName(name, tag, [&taken](const std::string& candidate, std::string&) {
        return taken(candidate) ? NameState::Taken : NameState::Free;
    }, why);
}

NameState StateOfPath(const std::filesystem::path& path, std::string& why) {
    struct stat st{};
    if (::lstat(path.c_str(), &st) == 0) return NameState::Taken;
    if (errno == ENOENT) return NameState::Free;
    why = std::error_code(errno, std::generic_category()).message();
    return NameState::Unusable;
}

int RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
    // A file system (or a system) without the flag: the look just made is all there is.
    if (PathTaken(to)) return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

bool PathTaken(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found;
}

}  // namespace platform
