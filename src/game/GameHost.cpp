#include "game/GameHost.h"

GameHost::GameHost(uint64_t seed, platform::TimePoint start, const ScreenInfo& screen, std::chrono::seconds localOffset,
                   MakeGame make)
    : _clock(start, localOffset), _random(seed), _screen(screen), _metrics(ScreenMetrics::Compute(screen)) {
    _game = make ? make(_random, _clock, &_loop) : std::make_unique<Game>(_random, _clock, &_loop);
}

GameHost::~GameHost() {
    // Sequences of the controller end before it does.
    _loop.scheduler().Clear();
}

void GameHost::Start() {
    _loop.MakeCurrent();
    // The three full-screen views, drawn in this order; origin at the screen's centre.
    for (const char* name : {"GameView", "FreeView", "CoverView"}) root()->AddChild(engine::Element::Create(name));
    _game->Awake(_screen);
    _game->Start();
}

void GameHost::Step(double dt) {
    _loop.Step(dt);
    _clock.Advance(std::chrono::duration<double>(dt));
}

void GameHost::StepSeconds(double seconds) {
    const long frames = long(seconds * 60.0 + 0.5);
    for (long i = 0; i < frames; ++i) Step();
}
