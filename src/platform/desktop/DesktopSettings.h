#pragma once
#include "engine/SmallFileReader.h"

#include <cstddef>
#include <filesystem>
#include <string>

namespace platform {

// The window's own settings, kept in a small file of the desktop's config folder and never in
// the game's stored entries: whether it was full screen, and its last size out of full screen.
// The file is "key=value" lines; what it can't read it leaves at the defaults.
struct DesktopSettings {
    bool fullscreen = false;
    int windowWidth = 0, windowHeight = 0;  // 0 × 0: no size remembered

    bool HasWindowSize() const { return windowWidth > 0 && windowHeight > 0; }

    // $XDG_CONFIG_HOME/vortalux/desktop.conf, else ~/.config/vortalux/desktop.conf; empty
    // when neither folder is known.
    static std::filesystem::path DefaultFile();
    // Only a regular file of at most kMaxFileBytes is read; anything else (missing, a folder,
    // a pipe, a device, a larger file) counts as absent and gives the defaults; refused, when
    // given, then says why a file that is there was not read (a missing one is no news).
    static DesktopSettings Load(const std::filesystem::path& file, std::string* refused = nullptr);
    // Replaced whole (engine::ReplaceFile), its folder made if need be.
    bool Save(const std::filesystem::path& file, std::string& why) const;

    // Forgets a remembered window size wider or higher than the screen (maxWidth × maxHeight):
    // the window opens at its default instead, and that is what is kept. True when it did.
    bool ForgetWindowSizeBeyond(int maxWidth, int maxHeight);

    static constexpr size_t kMaxFileBytes = engine::SETTINGS_FILE_LIMIT;
    // A remembered window side outside this range is not taken (nor kept): a window larger
    // than any screen costs its every frame gigabytes.
    static constexpr int kMinSide = 100, kMaxSide = 8192;
};

}  // namespace platform
