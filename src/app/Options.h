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
    // The simulated phone: pixels, dots per inch, and the safe area in pixels with its
    // lower-left corner measured from the screen's lower-left corner.
    int screenWidth = 640, screenHeight = 1136;
    float dpi = 0;
    std::optional<std::array<int, 4>> safeArea;
    std::optional<std::string> script;
    std::optional<std::string> screenshot;
    std::optional<std::string> dumpScene;
    bool version = false;
    bool help = false;
};

struct ParseResult {
    Options options;
    std::string error;  // empty when the command line is good
};

ParseResult ParseOptions(const std::vector<std::string>& args);
std::filesystem::path DefaultDataDir();
const char* UsageText();
