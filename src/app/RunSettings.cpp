#include "app/RunSettings.h"

ScreenInfo ScreenFor(const Options& options) {
    ScreenInfo screen;
    screen.width = float(options.screenWidth);
    screen.height = float(options.screenHeight);
    screen.dpi = options.dpi;
    screen.safeX = 0;
    screen.safeY = 0;
    screen.safeWidth = screen.width;
    screen.safeHeight = screen.height;
    if (options.safeArea) {
        const auto& a = *options.safeArea;
        screen.safeX = float(a[0]);
        screen.safeY = float(a[1]);
        screen.safeWidth = float(a[2]);
        screen.safeHeight = float(a[3]);
    }
    return screen;
}

GameSettings SettingsFor(const Options& options) {
    GameSettings settings;
    settings.crossService = options.crossUrl;
    settings.cachePath = options.cacheDir;
    return settings;
}
