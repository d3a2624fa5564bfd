/*
 * Turns the command line into an Options, or into an error text when something in it can't be
 * used. ParseOptions puts the default folders in first, then runs the table built by Table, whose
 * setters write straight into that Options with the help of the small parsers at the top. Checks
 * that need two options together, or a look at the disk, wait until the table has run. UsageText
 * builds the same table just for its help, so an option's parsing and its help text are kept side
 * by side in Table.
 */
#include "app/Options.h"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <cstdlib>

#include "app/Script.h"
#include "engine/OutsideText.h"
#include "platform/ads/TestAdSettings.h"
#include "platform/cli/OptionTable.h"
#include "platform/clock/Clock.h"

namespace {

// --now within the years the clock can hold with room for the gift and reminder times.
constexpr int MIN_YEAR = 1700, MAX_YEAR = 2199;

// Takes text only when the whole of it is one number: from_chars skips no spaces and knows no plus
// sign, and the end check refuses leftovers. A number too large for T fails instead of wrapping,
// and an unsigned T refuses "-1". After a failure out must not be used: "12px" leaves 12 in it.
template <class T>
bool ParseNumber(const std::string& text, T& out) {
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && p == text.data() + text.size();
}

// Reads WxH or WxH@DPI. Nothing is written to o until every check has passed.
bool ParseScreen(const std::string& text, Options& o) {
    const size_t x = text.find('x');
    const size_t at = text.find('@');
    if (x == std::string::npos) return false;
    int w, h;
    if (!ParseNumber(text.substr(0, x), w)) return false;
    // In "1080x2400@420" the x is at 4 and the @ at 9, so the height is the 4 characters from 5
    // on. An @ in front of the x can't make this length wrap, because the width would then contain
    // the @ and have failed already.
    if (!ParseNumber(text.substr(x + 1, at == std::string::npos ? std::string::npos : at - x - 1), h)) return false;
    float dpi = 0;
    if (at != std::string::npos) {
        const std::string d = text.substr(at + 1);
        char* end = nullptr;
        dpi = std::strtof(d.c_str(), &end);
        // strtof stops at the first character it can't use, so an end that is not the terminator
        // means leftovers. Writing !(dpi >= 0) rather than dpi < 0 refuses NaN as well; infinity
        // fails the upper limit.
        if (d.empty() || *end != '\0' || !(dpi >= 0) || dpi > 10000) return false;
    }
    // Both limits are needed: 16384x1024 is exactly MAX_PIXELS and passes, while 16384x1025 has
    // two acceptable sides but too many pixels.
    if (w < ScreenLimits::MIN_SIDE || h < ScreenLimits::MIN_SIDE || w > ScreenLimits::MAX_SIDE ||
        h > ScreenLimits::MAX_SIDE)
        return false;
    // Every frame is drawn into a picture of this many pixels, four bytes each.
    if (int64_t(w) * h > ScreenLimits::MAX_PIXELS) return false;
    o.screenWidth = w;
    o.screenHeight = h;
    // Without an @ part this is 0, the same as the default in Options.
    o.dpi = dpi;
    return true;
}

// Reads exactly four whole numbers separated by commas. Negative or oversized values pass here;
// ParseOptions compares them with the screen once its size is final. On failure area may be partly
// filled, so callers pass a local array.
bool ParseSafeArea(const std::string& text, std::array<int, 4>& area) {
    size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        size_t comma = text.find(',', start);
        // The first three numbers must be followed by a comma and the fourth must not. "1,2,3"
        // fails at the third number, "1,2,3,4,5" at the fourth.
        if ((i < 3) == (comma == std::string::npos)) return false;
        if (!ParseNumber(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start), area[size_t(i)]))
            return false;
        // After the fourth number comma is npos and this wraps to 0, but the loop ends there and
        // start is not read again.
        start = comma + 1;
    }
    return true;
}

// "http://" or "https://", a host (a name, an IPv4 address or a bracketed IPv6 one) and
// perhaps a port: the address the promotion's request path is added to.
bool IsServiceAddress(const std::string& v) {
    size_t at;
    if (v.rfind("http://", 0) == 0) at = 7;
    else if (v.rfind("https://", 0) == 0) at = 8;
    else return false;
    const size_t end = v.find_first_of("/?#", at);
    const std::string authority = v.substr(at, end == std::string::npos ? std::string::npos : end - at);
    std::string host = authority, port;
    // An IPv6 address contains colons itself, so it has to be taken by its brackets before a colon
    // can mean a port.
    if (!authority.empty() && authority[0] == '[') {
        const size_t close = authority.find(']');
        // A closing bracket at index 1 means "[]", an address with nothing in it.
        if (close == std::string::npos || close == 1) return false;
        for (char c : authority.substr(1, close - 1))
            if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return false;
        host = authority.substr(0, close + 1);
        // Only a port may follow the bracket: "[::1]:8080" leaves ":8080" here, "[::1]x" is
        // refused, and so is a colon with no port after it.
        const std::string rest = authority.substr(close + 1);
        if (!rest.empty() && rest[0] != ':') return false;
        if (!rest.empty()) port = rest.substr(1);
        if (!rest.empty() && port.empty()) return false;
    } else {
        // The first colon ends the host. With a second one, as in "a:1:2", the port becomes "1:2"
        // and fails as a number below.
        const size_t colon = authority.find(':');
        if (colon != std::string::npos) {
            host = authority.substr(0, colon);
            port = authority.substr(colon + 1);
            if (port.empty()) return false;
        }
        // Also catches an address that is only a scheme, whose authority is empty.
        if (host.empty() || host.front() == '.' || host.front() == '-') return false;
        // The cast matters: isalnum is undefined for a negative char, which bytes above 127 are
        // where char is signed. Such bytes are refused in the C locale, so a name with accents has
        // to be given in its ASCII form.
        for (char c : host)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_') return false;
    }
    // An empty port here means none was given, since a bare colon has already been refused. Port 0
    // can't be connected to, so the range starts at 1.
    if (!port.empty()) {
        int n = 0;
        if (!ParseNumber(port, n) || n < 1 || n > 65535) return false;
    }
    return true;
}

}  // namespace

// A variable that is set but empty counts as unset, as the XDG convention has it. With neither
// variable the folder is relative to the working directory, so starting from elsewhere finds a
// different saved game. The folder is only named here, not created.
std::filesystem::path DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "vortalux";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "vortalux";
    return std::filesystem::path(".vortalux");
}

// Same order of choices as DefaultDataDir, but the last resort has its own name, so cache and
// saved game stay in separate folders.
std::filesystem::path DefaultCacheDir() {
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "vortalux";
    if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home) / ".cache" / "vortalux";
    return std::filesystem::path(".vortalux-cache");
}

namespace {

// The help of --frames spells this limit out as 5184000 (86400 seconds of 60 frames), while its
// error message uses the constant, so a change here needs the help edited too.
constexpr long MAX_FRAMES = Script::MAX_FRAMES;  // as long as a script may wait

// The screen's largest number of pixels as a square: "4096x4096".
std::string MostPixels() {
    return std::to_string(ScreenLimits::MAX_SQUARE_SIDE) + "x" + std::to_string(ScreenLimits::MAX_SQUARE_SIDE);
}

// The game's options, each with its help and what it sets in o.
cli::OptionTable Table(Options& o) {
    // The setters keep a reference to o, so the table must not outlive it. Each returns an error
    // text, empty when the value was taken. The InBrowser mark is what an OptionCheck can go by
    // when the browser passes options; an entry without one gets the default of OptionTable.
    cli::OptionTable t(" (see --help)");
    t.Add({"--data-dir", "DIR",
           "folder of the saved game (default $XDG_DATA_HOME/vortalux,\n"
           "else ~/.local/share/vortalux); one running game per folder",
           [&o](const std::string& v) -> std::string {
               // dataDir already holds the default folder, so leaving the option out is the way to
               // get that; an empty value is refused rather than read as a wish for it.
               if (v.empty()) return "--data-dir needs a folder";
               o.dataDir = v;
               return "";
           },
           cli::InBrowser::Refused});
    t.Add({"--cache-dir", "DIR",
           "the temporary cache folder (default $XDG_CACHE_HOME/vortalux,\n"
           "else ~/.cache/vortalux): the promotion's downloaded pictures,\n"
           "and in its folder pictures/ the pictures rasterised once, for\n"
           "the next start",
           [&o](const std::string& v) -> std::string {
               if (v.empty()) return "--cache-dir needs a folder";
               o.cacheDir = v;
               return "";
           },
           cli::InBrowser::Refused});
    t.Add({"--seed", "N", "seed of the game's random generator (default: from the clock)",
           [&o](const std::string& v) -> std::string {
               uint64_t seed;
               // The type is unsigned, so "-1" fails to parse instead of turning into a huge seed,
               // and a number beyond 64 bits is refused.
               if (!ParseNumber(v, seed)) return "--seed needs a non-negative integer, got " + engine::QuotedOutsideText(v);
               o.seed = seed;
               return "";
           },
           cli::InBrowser::TestsOnly});
    t.Add({"--now", "ISO-TIME",
           "start the clock at this time, UTC with Z or local with its\n"
           "offset, e.g. 2026-12-23T09:00:00Z or 2026-12-23T10:00:00+01:00\n"
           "(years 1700 to 2199)",
           [&o](const std::string& v) -> std::string {
               // atoi reads the digits up to the first hyphen, 2026 from "2026-12-23T09:00:00Z".
               // Text that starts with no number gives 0 and so gets the message about the year,
               // not the one about the format.
               if (const int year = std::atoi(v.c_str()); year < MIN_YEAR || year > MAX_YEAR)
                   return "--now needs a year from " + std::to_string(MIN_YEAR) + " to " + std::to_string(MAX_YEAR) +
                          ", got " + engine::QuotedOutsideText(v);
               bool outOfRange = false;
               const auto at = platform::ParseIsoWithZone(v, &outOfRange);
               // Must come before the test for a missing time, so the player hears about the year
               // and not about the format. An offset can move the year: 1700-01-01T00:30:00+01:00
               // is still 1699 in UTC.
               if (outOfRange)  // its year is in range, but not once its offset is taken off
                   return "--now needs a year from " + std::to_string(MIN_YEAR) + " to " + std::to_string(MAX_YEAR) +
                          " also in UTC, got " + engine::QuotedOutsideText(v);
               if (!at)
                   return "--now needs a time with Z or a +hh:mm or -hh:mm offset, like 2026-12-23T09:00:00Z, got " +
                          engine::QuotedOutsideText(v);
               o.now = *at;
               return "";
           },
           cli::InBrowser::TestsOnly});
    t.Add({"--headless", "", "run without a window, drawing off screen", cli::SetFlag(o.headless),
           cli::InBrowser::Refused});
    t.Add({"--screen", "WxH[@DPI]",
           "the phone to play on, in pixels (default 640x1136, 0 dpi;\n"
           "at most " + MostPixels() + " pixels in all); a window shows it scaled\n"
           "(without it, a window plays at its own size and follows it)",
           [&o](const std::string& v) -> std::string {
               o.screenGiven = true;
               if (!ParseScreen(v, o))
                   return "--screen needs WxH or WxH@DPI in pixels, " + std::to_string(ScreenLimits::MIN_SIDE) + " to " +
                          std::to_string(ScreenLimits::MAX_SIDE) + " a side and at most " + MostPixels() +
                          " in all, e.g. 1080x2400@420, got " + engine::QuotedOutsideText(v);
               return "";
           }});
    t.Add({"--safe-area", "X,Y,W,H",
           "the part of that screen free of notches, in pixels; X,Y is\n"
           "its lower-left corner, from the screen's lower-left corner\n"
           "(default: the whole screen)",
           [&o](const std::string& v) -> std::string {
               std::array<int, 4> area;
               // Only the form is checked here, because --screen may come later on the command
               // line and change the size the area has to fit.
               if (!ParseSafeArea(v, area)) return "--safe-area needs X,Y,W,H in pixels, got " + engine::QuotedOutsideText(v);
               o.safeArea = area;
               // The area is measured in pixels of the simulated screen, so a window has to show
               // that screen even when --screen is not given; it is then the default 640x1136.
               o.screenGiven = true;
               return "";
           }});
    t.Add({"--script", "FILE",
           "play a script (a regular file of at most 16 MiB): one command\n"
           "a line, wait SECONDS (up to 86400), frames N, tap NAME (as a\n"
           "finger: a hidden or covered button is not pressed), key KEY\n"
           "(Escape, Space), pad BUTTON (a, b, x, y, start), screenshot\n"
           "FILE, dump FILE, background, foreground (the game leaving the\n"
           "screen and coming back), quit",
           [&o](const std::string& v) -> std::string {
               o.script = v;
               return "";
           },
           cli::InBrowser::Refused});
    t.Add({"--screenshot", "FILE.png", "save the last frame as PNG at exit (into an existing folder)",
           [&o](const std::string& v) -> std::string {
               o.screenshot = v;
               return "";
           },
           cli::InBrowser::Refused});
    t.Add({"--dump-scene", "FILE.json", "write the element tree as JSON at exit",
           [&o](const std::string& v) -> std::string {
               o.dumpScene = v;
               return "";
           },
           cli::InBrowser::Refused});
    t.Add({"--frames", "N",
           "stop after N frames, up to 5184000 (a day of headless frames,\n"
           "which are exactly 1/60 s; headless without a script: default 1)",
           [&o](const std::string& v) -> std::string {
               long n;
               // Zero is allowed and differs from leaving the option out, which keeps frames
               // without a value.
               if (!ParseNumber(v, n) || n < 0 || n > MAX_FRAMES)
                   return "--frames needs a count from 0 to " + std::to_string(MAX_FRAMES) + ", got " + engine::QuotedOutsideText(v);
               o.frames = n;
               return "";
           },
           cli::InBrowser::Refused});
    t.Add({"--dump-store", "",
           "print every stored entry with its decoded value as JSON, then exit;\n"
           "reads only, also beside a running game (status 1: no saved game)",
           cli::SetFlag(o.dumpStore), cli::InBrowser::Refused});
    t.Add({"--backup", "FILE",
           "write a copy of the saved game as it stands at one commit into\n"
           "FILE (a new or replaced regular file, never the saved game),\n"
           "then exit; also beside a running game (status 1: no saved game\n"
           "or no copy made; 2: FILE is no place for it). Put in place as\n"
           "prefs.sqlite3 with the game closed, it is the saved game",
           [&o](const std::string& v) -> std::string {
               if (v.empty()) return "--backup needs a file to write";
               o.backup = v;
               return "";
           },
           cli::InBrowser::Refused});
    t.Add({"--ads", "off|KEY=VALUE,...",
           "no ads at all, or settings of the built-in test ad network\n"
           "(e.g. --ads fill=50,delay=2); the keys:\n"
           "  fill=PERCENT   share of ad loads that bring an ad (100)\n"
           "  delay=SECONDS  how long a load takes, or never (1)\n"
           "  length=SECONDS how long a full-screen ad counts down (5)\n"
           "  consent=required|not-required|info-error|form-error|denied\n"
           "                 the consent service's answer (required: the\n"
           "                 form comes until it is answered once)\n"
           "  privacy=required|not-required|unknown  privacy options (required)\n"
           "  video=ok|init-error  the video ads' start (ok)",
           [&o](const std::string& v) -> std::string {
               if (v.empty()) return "--ads needs off or KEY=VALUE,... (see --help)";
               // Read here, so a bad setting is refused before any run, also one without ads.
               if (v == "off") {
                   // ads starts out filled with default settings, so the test network is there
                   // unless it is taken away here. PlatformServices::OpenAds makes nothing when it
                   // is empty.
                   o.ads.reset();
                   return "";
               }
               std::string why;
               // On a bad setting the parser returns nothing and puts the reason in why, which
               // becomes the error as it is.
               auto settings = platform::TestAdSettings::Parse(v, why);
               if (!settings) return why;
               o.ads = *settings;
               return "";
           }});
    t.Add({"--games", "off", "play without the games service",
           [&o](const std::string& v) -> std::string {
               if (v != "off") return "--games takes only off, got " + engine::QuotedOutsideText(v);
               o.gamesOff = true;
               return "";
           }});
    t.Add({"--reduced-motion", "",
           "less motion: the reels spin for a quarter of their time, no coin\n"
           "shower, the glows of the winning symbols and of the free-credit\n"
           "button held still (outcomes, stakes and wins stay as they are);\n"
           "a browser passes it when the player's system asks for it",
           cli::SetFlag(o.reducedMotion)});
    t.Add({"--notifications", "allowed|denied|off",
           "answer the notification permission for this run\n"
           "without asking, or play without reminders (default: ask once,\n"
           "remember the answer)",
           [&o](const std::string& v) -> std::string {
               // Ask is missing because it is what Options starts with: leaving the option out is
               // how to get it. v is a std::string, so the comparison below is by content although
               // the names are plain pointers.
               static const std::pair<const char*, NotificationChoice> kChoices[] = {
                   {"allowed", NotificationChoice::Allowed}, {"denied", NotificationChoice::Denied},
                   {"off", NotificationChoice::Off}};
               for (const auto& [name, choice] : kChoices) {
                   if (v != name) continue;
                   o.notifications = choice;
                   return "";
               }
               return "--notifications needs allowed, denied or off, got " + engine::QuotedOutsideText(v);
           }});
    t.Add({"--cross-url", "URL",
           "the cross-promotion service's scheme and host for this run,\n"
           "e.g. http://127.0.0.1:8080 (the game asks URL/cross/?title=...)",
           [&o](const std::string& v) -> std::string {
               if (!IsServiceAddress(v))
                   return "--cross-url needs an http:// or https:// address with a host, got " + engine::QuotedOutsideText(v);
               // Kept exactly as typed, with no slash added or removed.
               o.crossUrl = v;
               return "";
           }});
    t.Add({"--list-notifications", "",
           "print the scheduled reminders of the data folder as JSON\n"
           "(id, channel, title, text, local fireTime, number, status), then exit",
           cli::SetFlag(o.listNotifications), cli::InBrowser::Refused});
    t.Add({"--deliver-notifications", "",
           "show the reminders that are due by now (or --now), mark them\n"
           "delivered, then exit: for a timer while the game is closed",
           cli::SetFlag(o.deliverNotifications), cli::InBrowser::Refused});
    t.Add({"--version", "", "print the version and exit", cli::SetFlag(o.version), cli::InBrowser::Refused});
    t.Add({"--help", "", "print this text and exit", cli::SetFlag(o.help), cli::InBrowser::Refused, "-h"});
    t.Text("");
    t.Text("In the window: Space or Enter (a controller's A) spins, B (X) steps the bet per line,");
    t.Text("L (Y) the lines. P (or a tap on the board above the reels) opens the pay table. A (Start,");
    t.Text("or holding SPIN for 0.6 s) starts autoplay, which stops at a tap on SPIN or A, too few");
    t.Text("credits, any popup, a win of 50 total bets, or after 100 spins. Escape (B) is back: it");
    t.Text("closes the top-most popup, dialog, pay table or service screen; with nothing open it quits.");
    t.Text("F11 or Alt+Enter switches to full screen and back. The window's size and full screen are");
    t.Text("kept in $XDG_CONFIG_HOME/vortalux/, its log in $XDG_STATE_HOME/vortalux/vortalux.log.");
    return t;
}

}  // namespace

const char* UsageText() {
    // Built on the first call and kept until the program ends, so the returned pointer stays
    // valid. The Options is there only because the setters need something to refer to; it outlives
    // the temporary table, and no setter runs.
    static const std::string text = [] {
        Options unused;
        return "usage: vortalux [options]\n\n" + Table(unused).Help();
    }();
    return text.c_str();
}

ParseResult ParseOptions(const std::vector<std::string>& args, const cli::OptionCheck& check) {
    ParseResult r;
    Options& o = r.options;
    // The defaults go in before parsing so that --data-dir and --cache-dir replace them.
    o.dataDir = DefaultDataDir();
    o.cacheDir = DefaultCacheDir();
    r.error = Table(o).Parse(args, check);
    // After an error the options may be half filled, so callers look at error first.
    if (!r.error.empty()) return r;
    // Pictures and dumps are written only into folders that are there.
    for (const auto* file : {&o.screenshot, &o.dumpScene}) {
        if (!*file) continue;
        // A bare "shot.png" has an empty parent, meaning the working directory, and needs no
        // check.
        const std::filesystem::path folder = (*file)->parent_path();
        // With an error_code is_directory doesn't throw; a folder that can't be looked at counts
        // as not there.
        std::error_code ec;
        if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) {
            r.error = (file == &o.screenshot ? "--screenshot" : "--dump-scene") + std::string(": no folder ") +
                      folder.string();
            return r;
        }
    }
    if (o.safeArea) {
        const auto& a = *o.safeArea;
        // The sums are made in 64 bits because a value near the int maximum plus another would
        // overflow. Touching the edge is allowed: on the default 640x1136 screen "0,44,640,1092"
        // fits, as 44 + 1092 is 1136, and a height of 1093 does not.
        if (a[0] < 0 || a[1] < 0 || a[2] <= 0 || a[3] <= 0 || int64_t(a[0]) + a[2] > o.screenWidth ||
            int64_t(a[1]) + a[3] > o.screenHeight) {
            r.error = "--safe-area must lie inside the " + std::to_string(o.screenWidth) + "x" +
                      std::to_string(o.screenHeight) + " screen";
            return r;
        }
    }
    return r;
}
