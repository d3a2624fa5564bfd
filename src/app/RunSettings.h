#pragma once
#include <memory>

#include "app/Options.h"
#include "game/GameSettings.h"
#include "game/ScreenMetrics.h"
#include "game/services/GameServices.h"
#include "platform/clock/Clock.h"

class GameHost;

// What a run's options set about the game: the phone's screen (its size, density and safe
// area) and the game's settings. The desktop's and the browser's front ends alike.
ScreenInfo ScreenFor(const Options& options);
GameSettings SettingsFor(const Options& options);
// The game on the options' seed (default: from the clock), services and settings. It plays on
// wallClock (gift countdowns and reminders follow real time) unless the run is headless,
// scripted or given a start time: then on a clock that advances exactly with the frames.
// wallClock outlives the game.
std::unique_ptr<GameHost> HostFor(const Options& options, const platform::Clock& wallClock, const ScreenInfo& screen,
                                  const GameServices& services);
