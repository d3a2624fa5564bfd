/*
 * Ties one run together: the host, its frame loop and the save notice are built over the caller's
 * store and services, and callbacks at a frame's end commit the store and update the sound.
 */
#include "app/GameSession.h"

#include "app/RunSettings.h"
#include "engine/Audio.h"
#include "engine/Log.h"
#include "game/save/SecurityPlayerPrefs.h"

GameSession::GameSession(const Options& options, const Parts& parts) : _store(*parts.store), _services(*parts.services) {
    SecurityPlayerPrefs::SetLog([](const std::string& line) { engine::Log(engine::LogLevel::Info, "store: " + line); });
    // Set before HostFor, so a game that reads its save while being built finds the store.
    SecurityPlayerPrefs::SetStore(&_store);
    const ScreenInfo screen = ScreenFor(options);
    _host = HostFor(options, *parts.wallClock, screen, parts.services->services());
    parts.services->Attach(*_host, screen);
    _loop = std::make_unique<AppLoop>(*_host, parts.display, screen, options.headless, parts.started);
    _loop->SetBackEndsTheGame(parts.backEndsTheGame);
    _saveNotice = std::make_unique<SaveNotice>(*_host, _store, parts.storeInMemory);
    // Everything written in a frame is stored in one transaction at its end.
    _host->loop().onEndFrame.push_back([this] {
        _store.Commit();
        _saveNotice->AfterCommit();
    });
    _host->loop().onEndFrame.push_back([] { engine::Audio::Update(); });
}

GameSession::~GameSession() {
    // The loop goes before the host because its destructor clears the hooks it set on the host's
    // frame loop; the store is detached last, once the game is gone.
    _loop.reset();
    _saveNotice.reset();
    _host.reset();
    SecurityPlayerPrefs::SetStore(nullptr);
}

void GameSession::Start() {
    _host->Start();
    _saveNotice->AfterStart();
}

void GameSession::ToBackground() {
    _loop->ToBackground();
    // Comes after the loop's pause call, so what the game writes on pausing is saved too.
    _store.Save();
}

void GameSession::ToForeground() { _loop->ToForeground(); }

void GameSession::SetScreen(const ScreenInfo& screen) {
    _host->SetScreen(screen);
    _services.SetScreen(*_host, screen);
}
