// The creation of the controller: its machine, its services and the settings of its run.
#include "game/Game.h"
#include "game/services/GPGSIds.h"

Game::Game(uint64_t seed, const platform::Clock& clock, engine::FrameLoop* loop, const GameServices& services,
           const GameSettings& settings)
    : _services(services.WithDefaults()),
      _machine(machine::Random(seed)),
      _reminderRandom(_machine.random()),
      _clock(clock),
      _loop(loop) {
    if (settings.crossService) CROSS_URL = CrossUrlFor(*settings.crossService);
    temporaryCachePath = settings.cachePath;
    _reducedMotion = settings.reducedMotion;
    if (settings.reviewWebUrl) _reviewWebUrl = *settings.reviewWebUrl;
    if (settings.developerWebUrl) _developerWebUrl = *settings.developerWebUrl;
    _reminderRandom.Jump();
    achievementID = {GPGSIds::achievement_triple_diamond, GPGSIds::achievement_any_diamond,
                     GPGSIds::achievement_red_seven,      GPGSIds::achievement_purple_seven,
                     GPGSIds::achievement_any_seven,      GPGSIds::achievement_triple_bar,
                     GPGSIds::achievement_double_bar,     GPGSIds::achievement_single_bar,
                     GPGSIds::achievement_cherry};
}

Game::~Game() = default;

void Game::ObserveStartup(std::function<void(const std::string& step)> observer) {
    _startupObserver = std::move(observer);
}

// The cross-promotion request's address, a build setting: the creation of the game needs it
// and nothing else of the promotion.
std::string Game::CrossUrlFor(const std::string& service) {
    if (service.empty()) return "";
    std::string base = service;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + "/cross/?title=" + CROSS_TITLE;
}

std::string Game::DefaultCrossUrl() { return CrossUrlFor(game::build::CROSS_SERVICE); }
