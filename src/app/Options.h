#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/ads/TestAdSettings.h"
#include "platform/cli/OptionTable.h"
#include "platform/clock/Clock.h"

// The simulated phone's screen: MIN_SIDE to MAX_SIDE pixels a side and at most MAX_PIXELS in
// all, more than any phone or tablet has (every frame is drawn into a picture of that many
// pixels, four bytes each: 64 MiB). The browser's page fits its canvas within them.
struct ScreenLimits {
    static constexpr int MIN_SIDE = 16, MAX_SIDE = 16384;
    static constexpr int MAX_SQUARE_SIDE = 4096;
    static constexpr int64_t MAX_PIXELS = int64_t(MAX_SQUARE_SIDE) * MAX_SQUARE_SIDE;
};

// How a run answers the reminders' permission (--notifications): by asking once and keeping
// the answer (the default), as allowed or denied without asking, or with no reminders at all.
enum class NotificationChoice { Ask, Allowed, Denied, Off };

// The command line of the game, each value checked and read into its type as it is parsed.
struct Options {
    std::filesystem::path dataDir;
    std::optional<uint64_t> seed;
    std::optional<platform::TimePoint> now;  // --now, with its zone
    bool headless = false;
    std::optional<long> frames;
    bool dumpStore = false;
    std::optional<std::filesystem::path> backup;  // --backup FILE
    // The simulated phone: pixels, dots per inch, and the safe area in pixels with its
    // lower-left corner measured from the screen's lower-left corner.
    int screenWidth = 640, screenHeight = 1136;
    // --screen or --safe-area given: a window shows that screen scaled instead of playing at its
    // own size.
    bool screenGiven = false;
    float dpi = 0;
    std::optional<std::array<int, 4>> safeArea;
    std::optional<std::filesystem::path> script;
    std::optional<std::filesystem::path> screenshot;
    std::optional<std::filesystem::path> dumpScene;
    // The services' stand-ins.
    // The built-in test ad network's settings (--ads KEY=VALUE,...); none with --ads off.
    std::optional<platform::TestAdSettings> ads{std::in_place};
    bool gamesOff = false;  // --games off
    bool reducedMotion = false;  // --reduced-motion
    NotificationChoice notifications = NotificationChoice::Ask;
    std::optional<std::string> crossUrl;  // the cross-promotion service's scheme and host for this run
    std::filesystem::path cacheDir;       // the temporary cache folder
    bool listNotifications = false;
    bool deliverNotifications = false;
    bool version = false;
    bool help = false;
};

struct ParseResult {
    Options options;
    std::string error;  // empty when the command line is good
};

// check, when given, sees each option before it is taken (the browser's marks of the table).
ParseResult ParseOptions(const std::vector<std::string>& args, const cli::OptionCheck& check = {});
std::filesystem::path DefaultDataDir();
std::filesystem::path DefaultCacheDir();
const char* UsageText();
