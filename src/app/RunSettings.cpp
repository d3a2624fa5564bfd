/*
 * Translates parsed options into what the game is built from: its screen, its settings and the
 * GameHost itself. HostFor also chooses between real time and a clock driven by frames.
 */
#include "app/RunSettings.h"

#include <chrono>

#include "game/GameHost.h"

ScreenInfo ScreenFor(const Options& options) {
    ScreenInfo screen;
    screen.width = float(options.screenWidth);
    screen.height = float(options.screenHeight);
    screen.dpi = options.dpi;
    screen.safeX = 0;
    screen.safeY = 0;
    screen.safeWidth = screen.width;
    screen.safeHeight = screen.height;
    // The area is taken over unchecked, since ParseOptions has already made sure it lies inside
    // the screen.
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
    settings.reducedMotion = options.reducedMotion;
    return settings;
}

std::unique_ptr<GameHost> HostFor(const Options& options, const platform::Clock& wallClock, const ScreenInfo& screen,
                                  const GameServices& services) {
    // Without --seed the steady clock's tick count differs from run to run; give a seed to repeat
    // a run.
    const uint64_t seed = options.seed.value_or(uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()));
    const GameSettings settings = SettingsFor(options);
    if (options.headless || options.now || options.script) {
        // --now alone is enough to leave the wall clock. The local offset is taken for the start
        // time, not for today, so a start in summer gets summer time.
        const platform::TimePoint start =
            options.now.value_or(std::chrono::system_clock::now());
        return std::make_unique<GameHost>(seed, start, screen, platform::LocalOffsetAt(start), services, settings);
    }
    return std::make_unique<GameHost>(seed, wallClock, screen, services, settings);
}
