#include "app/Options.h"

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <cstdlib>

#include "engine/OutsideText.h"
#include "platform/clock/Clock.h"

namespace {

// The largest screen: 4096 × 4096 pixels (64 MiB a frame), more than any phone or tablet.
constexpr int64_t MAX_SCREEN_PIXELS = int64_t(4096) * 4096;
// --now within the years the clock can hold with room for the gift and reminder times.
constexpr int MIN_YEAR = 1700, MAX_YEAR = 2199;

template <class T>
bool ParseNumber(const std::string& text, T& out) {
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && p == text.data() + text.size();
}

bool ParseScreen(const std::string& text, Options& o) {
    const size_t x = text.find('x');
    const size_t at = text.find('@');
    if (x == std::string::npos) return false;
    int w, h;
    if (!ParseNumber(text.substr(0, x), w)) return false;
    if (!ParseNumber(text.substr(x + 1, at == std::string::npos ? std::string::npos : at - x - 1), h)) return false;
    float dpi = 0;
    if (at != std::string::npos) {
        const std::string d = text.substr(at + 1);
        char* end = nullptr;
        dpi = std::strtof(d.c_str(), &end);
        if (d.empty() || *end != '\0' || !(dpi >= 0) || dpi > 10000) return false;
    }
    if (w < 16 || h < 16 || w > 16384 || h > 16384) return false;
    // Every frame is drawn into a picture of this many pixels, four bytes each.
    if (int64_t(w) * h > MAX_SCREEN_PIXELS) return false;
    o.screenWidth = w;
    o.screenHeight = h;
    o.dpi = dpi;
    return true;
}

bool ParseSafeArea(const std::string& text, std::array<int, 4>& area) {
    size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        size_t comma = text.find(',', start);
        if ((i < 3) == (comma == std::string::npos)) return false;
        if (!ParseNumber(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start), area[size_t(i)]))
            return false;
        start = comma + 1;
    }
    return true;
}

}  // namespace

std::filesystem::path DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "vortalux";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "vortalux";
    return std::filesystem::path(".vortalux");
}

std::filesystem::path DefaultCacheDir() {
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "vortalux";
    if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home) / ".cache" / "vortalux";
    return std::filesystem::path(".vortalux-cache");
}

const char* UsageText() {
    return "usage: vortalux [options]\n"
           "\n"
           "  --data-dir DIR     folder of the saved game (default $XDG_DATA_HOME/vortalux,\n"
           "                     else ~/.local/share/vortalux); one running game per folder\n"
           "  --cache-dir DIR    the temporary cache folder (default $XDG_CACHE_HOME/vortalux,\n"
           "                     else ~/.cache/vortalux); pictures rasterised once are kept\n"
           "                     in its folder pictures/ for the next start\n"
           "  --seed N           seed of the game's random generator (default: from the clock)\n"
           "  --now ISO-UTC      start the clock at this UTC time, e.g. 2026-12-23T09:00:00Z\n"
           "                     (years 1700 to 2199)\n"
           "  --headless         run without a window, drawing off screen\n"
           "  --screen WxH[@DPI] the phone to play on, in pixels (default 640x1136, 0 dpi;\n"
           "                     at most 4096x4096 pixels in all); the window shows it scaled\n"
           "  --safe-area X,Y,W,H  the part of that screen free of notches, in pixels; X,Y is\n"
           "                     its lower-left corner, from the screen's lower-left corner\n"
           "                     (default: the whole screen)\n"
           "  --script FILE      play a script (a regular file of at most 16 MiB): one command\n"
           "                     a line, wait SECONDS (up to 86400), frames N, tap NAME,\n"
           "                     screenshot FILE, dump FILE, background, foreground (the game\n"
           "                     leaving the screen and coming back), quit\n"
           "  --screenshot FILE.png  save the last frame as PNG at exit (into an existing folder)\n"
           "  --dump-scene FILE.json write the element tree as JSON at exit\n"
           "  --frames N         stop after N frames (headless frames are exactly 1/60 s;\n"
           "                     headless without a script: default 1)\n"
           "  --dump-store       print every stored entry with its decoded value as JSON, then exit;\n"
           "                     reads only, also beside a running game (status 1: no saved game)\n"
           "  --ads off|KEY=VALUE,...  no ads at all, or settings of the built-in test ad network\n"
           "                     (e.g. --ads fill=50,delay=2); the keys:\n"
           "                       fill=PERCENT   share of ad loads that bring an ad (100)\n"
           "                       delay=SECONDS  how long a load takes, or never (1)\n"
           "                       length=SECONDS how long a full-screen ad counts down (5)\n"
           "                       consent=required|not-required|info-error|form-error|denied\n"
           "                                      the consent service's answer (required: the\n"
           "                                      form comes until it is answered once)\n"
           "                       privacy=required|not-required|unknown  privacy options (required)\n"
           "                       video=ok|init-error  the video ads' start (ok)\n"
           "  --games off        play without the games service\n"
           "  --notifications allowed|denied|off  answer the notification permission for this run\n"
           "                     without asking, or play without reminders (default: ask once,\n"
           "                     remember the answer)\n"
           "  --cross-url URL    the cross-promotion service's scheme and host for this run,\n"
           "                     e.g. http://127.0.0.1:8080 (the game asks URL/cross/?title=...)\n"
           "  --list-notifications     print the scheduled reminders of the data folder as JSON\n"
           "                     (id, channel, title, text, local fireTime, number, status), then exit\n"
           "  --deliver-notifications  show the reminders that are due by now (or --now), mark them\n"
           "                     delivered, then exit: for a timer while the game is closed\n"
           "  --version          print the version and exit\n"
           "  --help             print this text and exit\n"
           "\n"
           "In the window: Space or Enter spins, B steps the bet per line, L the lines, Escape quits.\n"
           "P (or a tap on the board above the reels) opens the pay table. A (or holding SPIN for\n"
           "0.6 s) starts autoplay, which stops at a tap on SPIN or A, too few credits, any popup,\n"
           "a win of 50 total bets, or after 100 spins.\n";
}

ParseResult ParseOptions(const std::vector<std::string>& args) {
    ParseResult r;
    Options& o = r.options;
    o.dataDir = DefaultDataDir();
    o.cacheDir = DefaultCacheDir();
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                r.error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--data-dir") {
            if (!value(v)) return r;
            if (v.empty()) { r.error = "--data-dir needs a folder"; return r; }
            o.dataDir = v;
        } else if (a == "--seed") {
            if (!value(v)) return r;
            uint64_t seed;
            if (!ParseNumber(v, seed)) { r.error = "--seed needs a non-negative integer, got " + engine::QuotedOutsideText(v); return r; }
            o.seed = seed;
        } else if (a == "--now") {
            if (!value(v)) return r;
            if (const int year = std::atoi(v.c_str()); year < MIN_YEAR || year > MAX_YEAR) {
                r.error = "--now needs a year from " + std::to_string(MIN_YEAR) + " to " + std::to_string(MAX_YEAR) +
                          ", got " + engine::QuotedOutsideText(v);
                return r;
            }
            if (!platform::ParseIsoUtc(v)) { r.error = "--now needs a UTC time like 2026-12-23T09:00:00Z, got " + engine::QuotedOutsideText(v); return r; }
            o.now = v;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--frames") {
            if (!value(v)) return r;
            long n;
            if (!ParseNumber(v, n) || n < 0) { r.error = "--frames needs a count of 0 or more, got " + engine::QuotedOutsideText(v); return r; }
            o.frames = n;
        } else if (a == "--screen") {
            if (!value(v)) return r;
            if (!ParseScreen(v, o)) { r.error = "--screen needs WxH or WxH@DPI in pixels, 16 to 16384 a side and at most 4096x4096 in all, e.g. 1080x2400@420, got " + engine::QuotedOutsideText(v); return r; }
        } else if (a == "--safe-area") {
            if (!value(v)) return r;
            std::array<int, 4> area;
            if (!ParseSafeArea(v, area)) { r.error = "--safe-area needs X,Y,W,H in pixels, got " + engine::QuotedOutsideText(v); return r; }
            o.safeArea = area;
        } else if (a == "--script") {
            if (!value(v)) return r;
            o.script = v;
        } else if (a == "--screenshot") {
            if (!value(v)) return r;
            o.screenshot = v;
        } else if (a == "--dump-scene") {
            if (!value(v)) return r;
            o.dumpScene = v;
        } else if (a == "--dump-store") {
            o.dumpStore = true;
        } else if (a == "--cache-dir") {
            if (!value(v)) return r;
            if (v.empty()) { r.error = "--cache-dir needs a folder"; return r; }
            o.cacheDir = v;
        } else if (a == "--ads") {
            if (!value(v)) return r;
            if (v.empty()) { r.error = "--ads needs off or KEY=VALUE,... (see --help)"; return r; }
            o.ads = v;
        } else if (a == "--games") {
            if (!value(v)) return r;
            if (v != "off") { r.error = "--games takes only off, got " + engine::QuotedOutsideText(v); return r; }
            o.gamesOff = true;
        } else if (a == "--notifications") {
            if (!value(v)) return r;
            if (v != "allowed" && v != "denied" && v != "off") {
                r.error = "--notifications needs allowed, denied or off, got " + engine::QuotedOutsideText(v);
                return r;
            }
            o.notifications = v;
        } else if (a == "--cross-url") {
            if (!value(v)) return r;
            if (v.rfind("http://", 0) != 0 && v.rfind("https://", 0) != 0) {
                r.error = "--cross-url needs an http:// or https:// address, got " + engine::QuotedOutsideText(v);
                return r;
            }
            o.crossUrl = v;
        } else if (a == "--list-notifications") {
            o.listNotifications = true;
        } else if (a == "--deliver-notifications") {
            o.deliverNotifications = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else {
            r.error = "unknown option " + engine::QuotedOutsideText(a) + " (see --help)";
            return r;
        }
    }
    // Pictures and dumps are written only into folders that are there.
    for (const auto* file : {&o.screenshot, &o.dumpScene}) {
        if (!*file) continue;
        const std::filesystem::path folder = std::filesystem::path(**file).parent_path();
        std::error_code ec;
        if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) {
            r.error = (file == &o.screenshot ? "--screenshot" : "--dump-scene") + std::string(": no folder ") +
                      folder.string();
            return r;
        }
    }
    if (o.safeArea) {
        const auto& a = *o.safeArea;
        if (a[0] < 0 || a[1] < 0 || a[2] <= 0 || a[3] <= 0 || int64_t(a[0]) + a[2] > o.screenWidth ||
            int64_t(a[1]) + a[3] > o.screenHeight) {
            r.error = "--safe-area must lie inside the " + std::to_string(o.screenWidth) + "x" +
                      std::to_string(o.screenHeight) + " screen";
            return r;
        }
    }
    return r;
}
