#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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

ParseResult ParseOptions(const std::vector<std::string>& args);
std::filesystem::path DefaultDataDir();
std::filesystem::path DefaultCacheDir();
const char* UsageText();
