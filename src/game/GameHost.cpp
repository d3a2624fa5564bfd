/*
 * Owns the frame loop, the scene's view containers and the game, and drives them from outside.
 * Start makes the loop current and builds the views before the controller wakes; after that each
 * Step delivers the services' answers, runs one frame and moves an own clock on. With an outside
 * clock, time is left to its owner.
 */
#include "game/GameHost.h"

#include <stdexcept>

#include "game/ElementNames.h"

GameHost::GameHost(uint64_t seed, const platform::Clock& clock, const ScreenInfo& screen, const GameServices& services,
                   const GameSettings& settings)
    : _clockInUse(&clock), _screen(screen), _metrics(ScreenMetrics::Compute(screen)) {
    _game = std::make_unique<Game>(seed, *_clockInUse, &_loop, services, settings);
}

// The own clock is declared before the pointer in use, so it exists when its address is taken.
GameHost::GameHost(uint64_t seed, platform::TimePoint start, const ScreenInfo& screen, std::chrono::seconds localOffset,
                   const GameServices& services, const GameSettings& settings)
    : _ownClock(std::make_unique<platform::FakeClock>(start, localOffset)),
      _clockInUse(_ownClock.get()),
      _screen(screen),
      _metrics(ScreenMetrics::Compute(screen)) {
    _game = std::make_unique<Game>(seed, *_clockInUse, &_loop, services, settings);
}

GameHost::~GameHost() {
    // Sequences of the controller end before it does.
    _loop.scheduler().Clear();
}

platform::FakeClock& GameHost::fakeClock() {
    if (!_ownClock) throw std::logic_error("this game runs on an outside clock");
    return *_ownClock;
}

engine::Element* GameHost::serviceLayer() {
    BuildViews();
    return _serviceLayer.Get();
}

void GameHost::BuildViews() {
    // Makes a second call harmless: serviceLayer may build the views before Start does.
    if (_serviceLayer) return;
    // The three full-screen views of the game, drawn in this order, and above them the
    // services' layer; origin at the screen's centre.
    for (const char* name : {names::GAME_VIEW, names::FREE_VIEW, names::COVER_VIEW})
        root()->AddChild(engine::Element::Create(name));
    auto layer = engine::Element::Create(names::SERVICE_VIEW);
    root()->AddChild(layer);
    _serviceLayer = layer;
}

void GameHost::Start() {
    _loop.MakeCurrent();
    BuildViews();
    _game->Awake(_screen);
    _game->Start();
}

void GameHost::SetScreen(const ScreenInfo& screen) {
    _screen = screen;
    _metrics = ScreenMetrics::Compute(screen);
    _game->SetScreen(screen);
}

void GameHost::Step(double dt) {
    // The services' answers reach the game between frames, on this thread.
    _game->services().http->Deliver();
    _game->services().notifications->Update();
    _loop.Step(dt);
    // The clock moves after the frame, so the frame sees the time at which it began.
    if (_ownClock) _ownClock->Advance(std::chrono::duration<double>(dt));
}

void GameHost::StepSeconds(double seconds) {
    // Rounds to the nearest whole frame at 60 a second: 0.13 s is 7.8 frames and runs 8.
    const long frames = long(seconds * 60.0 + 0.5);
    for (long i = 0; i < frames; ++i) Step();
}
