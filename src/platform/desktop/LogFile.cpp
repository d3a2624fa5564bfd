#include "platform/desktop/LogFile.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <system_error>

namespace platform {

namespace fs = std::filesystem;

namespace {

std::string UtcStamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm {};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

}  // namespace

fs::path LogFile::DefaultFolder() {
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && *xdg) return fs::path(xdg) / "vortalux";
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".local" / "state" / "vortalux";
    return {};
}

LogFile::~LogFile() {
    if (_file) std::fclose(_file);
}

bool LogFile::Open(const fs::path& folder, std::string& why, long maxBytes) {
    if (folder.empty()) {
        why = "no state folder (neither XDG_STATE_HOME nor HOME is set)";
        return false;
    }
    std::error_code ec;
    fs::create_directories(folder, ec);
    _path = folder / "vortalux.log";
    _maxBytes = maxBytes > 0 ? maxBytes : kDefaultMaxBytes;
    // Only a regular file (or none) is appended to: never a pipe, a device or a folder.
    struct stat st {};
    if (::lstat(_path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        why = _path.string() + " is not a regular file";
        return false;
    }
    if (!Reopen()) {
        why = "cannot write " + _path.string();
        return false;
    }
    if (_size >= _maxBytes) Rotate();
    return _file != nullptr;
}

bool LogFile::Reopen() {
    if (_file) std::fclose(_file);
    _file = std::fopen(_path.c_str(), "ae");
    if (!_file) return false;
    std::error_code ec;
    const auto size = fs::file_size(_path, ec);
    _size = ec ? 0 : long(size);
    return true;
}

void LogFile::Rotate() {
    std::fclose(_file);
    _file = nullptr;
    fs::path older = _path;
    older += ".1";
    std::error_code ec;
    fs::rename(_path, older, ec);  // replaces the one before
    Reopen();
}

void LogFile::Write(const std::string& line) {
    if (!_file) return;
    const std::string text = UtcStamp() + " " + line + "\n";
    if (std::fputs(text.c_str(), _file) >= 0) _size += long(text.size());
    std::fflush(_file);
    if (_size >= _maxBytes) Rotate();
}

}  // namespace platform
