/*
 * Reads and writes the window's settings as a short text file. Load starts from the defaults and
 * overwrites only what parses and lies in range, so a damaged line costs just its own setting.
 * Save writes the same lines that Load understands.
 */
#include "platform/desktop/DesktopSettings.h"

#include "engine/ReplaceFile.h"
#include "engine/SmallFileReader.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <system_error>

namespace platform {

namespace fs = std::filesystem;

namespace {

// Succeeds only if the whole text is a number that fits an int: "", " 12" and "12px" all fail.
bool ParseInt(const std::string& s, int& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

}  // namespace

fs::path DesktopSettings::DefaultFile() {
    // A variable that is set but empty counts as not set.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) return fs::path(xdg) / "vortalux" / "desktop.conf";
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".config" / "vortalux" / "desktop.conf";
    return {};
}

DesktopSettings DesktopSettings::Load(const fs::path& file, std::string* refused) {
    DesktopSettings s;
    if (file.empty()) return s;
    const engine::SmallFile read = engine::ReadSmallFile(file, kMaxFileBytes);
    if (!read.ok()) {
        if (refused && read.refused()) *refused = read.why;
        return s;
    }
    std::istringstream lines(read.bytes);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();  // written on Windows: CRLF reads as LF
        const size_t eq = line.find('=');
        // Lines without "=" are skipped, and when a key is repeated the last valid line wins.
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "fullscreen" && (value == "0" || value == "1")) {
            s.fullscreen = value == "1";
        } else if (key == "window") {
            const size_t x = value.find('x');
            int w = 0, h = 0;
            // Width and height are taken together or not at all. "1280x720x2" fails because
            // "720x2" is not a number.
            if (x != std::string::npos && ParseInt(value.substr(0, x), w) && ParseInt(value.substr(x + 1), h) &&
                w >= kMinSide && h >= kMinSide && w <= kMaxSide && h <= kMaxSide) {
                s.windowWidth = w;
                s.windowHeight = h;
            }
        }
    }
    return s;
}

bool DesktopSettings::ForgetWindowSizeBeyond(int maxWidth, int maxHeight) {
    // One side too large is enough to drop both.
    if (!HasWindowSize() || (windowWidth <= maxWidth && windowHeight <= maxHeight)) return false;
    // With both at 0, HasWindowSize is false and Save leaves out the window line.
    windowWidth = windowHeight = 0;
    return true;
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
    // The error code is not looked at: whether the save worked is decided by ReplaceFile.
    fs::create_directories(file.parent_path(), ec);
    return engine::ReplaceFile(file, bytes, why);
}

}  // namespace platform
