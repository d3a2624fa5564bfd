#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/cli/OptionTable.h"

// The simulated phone's screen: MIN_SIDE to MAX_SIDE pixels a side and at most MAX_PIXELS in
// all, more than any phone or tablet has (every frame is drawn into a picture of that many
// pixels, four bytes each: 64 MiB). The browser's page fits its canvas within them.
struct ScreenLimits {
    static constexpr int MIN_SIDE = 16, MAX_SIDE = 16384;
    static constexpr int MAX_SQUARE_SIDE = 4096;
    static constexpr int64_t MAX_PIXELS = int64_t(MAX_SQUARE_SIDE) * MAX_SQUARE_SIDE;
};

// The command line of the game.
struct Options {
    std::filesystem::path dataDir;
    std::optional<uint64_t> seed;
    std::optional<std::string> now;  // ISO UTC
    bool headless = false;
    std::optional<long> frames;
    bool dumpStore = false;
    std::optional<std::filesystem::path> backup;  // --backup FILE
    // The simulated phone: pixels, dots per inch, and the safe area in pixels with its
    // lower-left corner measured from the screen's lower-left corner.
    int screenWidth = 640, screenHeight = 1136;
    float dpi = 0;
    std::optional<std::array<int, 4>> safeArea;
    std::optional<std::string> script;
    std::optional<std::string> screenshot;
    std::optional<std::string> dumpScene;
    // The services' stand-ins. Each is checked by the service that reads it.
    std::optional<std::string> ads;            // "off" or KEY=VALUE,… for the test ad network
    bool gamesOff = false;                     // --games off
    std::optional<std::string> notifications;  // allowed | denied | off
    std::optional<std::string> crossUrl;       // the cross-promotion address for this run
    std::filesystem::path cacheDir;            // the temporary cache folder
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
