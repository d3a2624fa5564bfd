#include "platform/desktop/DesktopSettings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <system_error>

namespace platform {

namespace fs = std::filesystem;

namespace {

// The file's text, or nothing when it is not a regular file of at most maxBytes. Opened
// without blocking, so a pipe put in its place can't hang the start.
bool ReadSmallRegularFile(const fs::path& file, long maxBytes, std::string& text) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= maxBytes;
    if (ok) {
        text.clear();
        char buf[4096];
        for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) != 0;) {
            if (n < 0 || long(text.size()) + n > maxBytes) {  // grew while being read
                ok = false;
                break;
            }
            text.append(buf, size_t(n));
        }
    }
    ::close(fd);
    return ok;
}

bool ParseInt(const std::string& s, int& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

}  // namespace

fs::path DesktopSettings::DefaultFile() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) return fs::path(xdg) / "vortalux" / "desktop.conf";
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".config" / "vortalux" / "desktop.conf";
    return {};
}

DesktopSettings DesktopSettings::Load(const fs::path& file) {
    DesktopSettings s;
    std::string text;
    if (file.empty() || !ReadSmallRegularFile(file, kMaxFileBytes, text)) return s;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "fullscreen" && (value == "0" || value == "1")) {
            s.fullscreen = value == "1";
        } else if (key == "window") {
            const size_t x = value.find('x');
            int w = 0, h = 0;
            if (x != std::string::npos && ParseInt(value.substr(0, x), w) && ParseInt(value.substr(x + 1), h) &&
                w >= kMinSide && h >= kMinSide && w <= kMaxSide && h <= kMaxSide) {
                s.windowWidth = w;
                s.windowHeight = h;
            }
        }
    }
    return s;
}

bool DesktopSettings::Save(const fs::path& file, std::string& why) const {
    if (file.empty()) {
        why = "no config folder (neither XDG_CONFIG_HOME nor HOME is set)";
        return false;
    }
    std::ostringstream text;
    text << "fullscreen=" << (fullscreen ? 1 : 0) << "\n";
    if (HasWindowSize()) text << "window=" << windowWidth << "x" << windowHeight << "\n";
    const std::string bytes = text.str();
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    const fs::path partial = fs::path(file).concat(".partial");
    const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        why = "cannot write " + partial.string();
        return false;
    }
    const bool written = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    const bool synced = ::fsync(fd) == 0;  // never a renamed empty file after a crash
    const bool closed = ::close(fd) == 0;
    if (!written || !synced || !closed) {
        fs::remove(partial, ec);
        why = "cannot write " + partial.string();
        return false;
    }
    fs::rename(partial, file, ec);
    if (ec) {
        fs::remove(partial, ec);
        why = "cannot move the settings to " + file.string();
        return false;
    }
    return true;
}

}  // namespace platform
