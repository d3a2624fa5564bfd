#pragma once
#include <chrono>
#include <functional>
#include <memory>

#include "engine/FrameLoop.h"
#include "engine/Random.h"
#include "game/Game.h"
#include "platform/clock/Clock.h"

// The scene the game lives in and its one frame loop: the three view containers, the
// controller's creation and start-up, and frame stepping with a clock that follows the
// frames. Used by the program and by scenario tests alike.
class GameHost {
public:
    using MakeGame = std::function<std::unique_ptr<Game>(engine::Random&, const platform::Clock&, engine::FrameLoop*)>;
    GameHost(uint64_t seed, platform::TimePoint start, const ScreenInfo& screen,
             std::chrono::seconds localOffset = std::chrono::seconds(0), MakeGame make = nullptr);
    ~GameHost();

    // Builds the scene and runs the controller's start-up (before the first frame).
    void Start();
    // One frame of dt seconds; the clock advances with it.
    void Step(double dt = engine::FrameLoop::kHeadlessFrame);
    void StepSeconds(double seconds);

    engine::FrameLoop& loop() { return _loop; }
    engine::Element* root() { return _loop.scene().root(); }
    Game& game() { return *_game; }
    platform::FakeClock& clock() { return _clock; }
    const ScreenMetrics& metrics() const { return _metrics; }

private:
    engine::FrameLoop _loop;
    platform::FakeClock _clock;
    engine::Random _random;
    ScreenInfo _screen;
    ScreenMetrics _metrics;
    std::unique_ptr<Game> _game;
};
