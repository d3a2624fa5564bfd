#pragma once
#include "app/Options.h"
#include "game/GameSettings.h"
#include "game/ScreenMetrics.h"

// What a run's options set about the game: the phone's screen (its size, density and safe
// area) and the game's settings. The desktop's and the browser's front ends alike.
ScreenInfo ScreenFor(const Options& options);
GameSettings SettingsFor(const Options& options);
