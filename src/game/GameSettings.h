#pragma once
#include <filesystem>
#include <optional>
#include <string>

// What a run sets about the game besides its services, handed to it by its host with them:
// the app fills it from the command line, tests from their fixtures.
struct GameSettings {
    // Scheme and host of the cross-promotion service for this run ("" for none); unset: the
    // build's own.
    std::optional<std::string> crossService;
    // The temporary cache folder, where promotion pictures are kept.
    std::filesystem::path cachePath;
    // The web forms of the store pages for this run ("" for none); unset: the build's own.
    std::optional<std::string> reviewWebUrl, developerWebUrl;
    // The player asked for less motion (a browser's prefers-reduced-motion, --reduced-motion).
    bool reducedMotion = false;
};
