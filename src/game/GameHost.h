#pragma once
#include <chrono>
#include <memory>

#include "engine/FrameLoop.h"
#include "game/Game.h"
#include "game/services/GameServices.h"
#include "platform/clock/Clock.h"

// The scene the game lives in and its one frame loop: the view containers, the controller's
// creation with its services, its start-up, and frame stepping. Used by the program and by
// scenario tests alike.
class GameHost {
public:
    // A game on the given clock (the window's system clock); the clock outlives the host.
    GameHost(uint64_t seed, const platform::Clock& clock, const ScreenInfo& screen,
             const GameServices& services = {}, const GameSettings& settings = {});
    // A game on a clock of its own that stands still between frames and advances with each
    // one: headless runs, scripts and tests.
    GameHost(uint64_t seed, platform::TimePoint start, const ScreenInfo& screen,
             std::chrono::seconds localOffset = std::chrono::seconds(0), const GameServices& services = {},
             const GameSettings& settings = {});
    ~GameHost();

    // Builds the scene and runs the controller's start-up (before the first frame).
    void Start();
    // One frame of dt seconds; a frame-driven clock advances with it.
    void Step(double dt = engine::FrameLoop::kHeadlessFrame);
    void StepSeconds(double seconds);

    engine::FrameLoop& loop() { return _loop; }
    engine::Element* root() { return _loop.scene().root(); }
    // The layer above "CoverView" where services draw what a phone's SDK would draw over
    // the game (ads, service screens, system dialogs).
    engine::Element* serviceLayer();
    Game& game() { return *_game; }
    const platform::Clock& clock() const { return *_clockInUse; }
    // The frame-driven clock; only for a host made with a start time.
    platform::FakeClock& fakeClock();
    const ScreenMetrics& metrics() const { return _metrics; }
    // The device's screen changed (turned, resized): the game is laid out again for it.
    void SetScreen(const ScreenInfo& screen);

private:
    void BuildViews();

    engine::FrameLoop _loop;
    engine::ElementRef _serviceLayer;
    std::unique_ptr<platform::FakeClock> _ownClock;
    const platform::Clock* _clockInUse;
    ScreenInfo _screen;
    ScreenMetrics _metrics;
    std::unique_ptr<Game> _game;
};
