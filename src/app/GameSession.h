#pragma once
#include <chrono>
#include <memory>

#include "app/AppLoop.h"
#include "app/Options.h"
#include "app/PlatformServices.h"
#include "game/GameHost.h"
#include "game/SaveNotice.h"
#include "platform/clock/Clock.h"
#include "platform/store/SettingsStore.h"

namespace engine { class Display; }

// One game as a front end plays it, the same on the desktop and in the browser: the host (the
// scene, the frame loop, the game with its services), the app's frames (AppLoop: input, a
// script, drawing), the save notice, and what ends every frame (the store's commit, the
// notice, the sound). A front end makes its platform's forms of the display, the store and the
// services and hands them in (Parts); the session does the rest of the run with them.
class GameSession {
public:
    struct Parts {
        engine::Display* display = nullptr;          // null: nothing to draw on
        platform::SettingsStore* store = nullptr;    // the saved game
        bool storeInMemory = false;                  // no storage could be opened: nothing is kept
        PlatformServices* services = nullptr;
        const platform::Clock* wallClock = nullptr;  // what a window plays on (see HostFor)
        // Whether the back key on the bare machine ends the run (a window) or does nothing (a
        // page, which cannot close its tab).
        bool backEndsTheGame = true;
        std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    };
    // Everything in parts outlives the session; the saved game's store is the game's
    // (SecurityPlayerPrefs) while the session lives.
    GameSession(const Options& options, const Parts& parts);
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    // The game's start-up before the first frame, then the save notice of what it found.
    void Start();
    // The app leaving the screen (closed, minimised, a hidden page), with everything stored at
    // once, and coming back.
    void ToBackground();
    void ToForeground();
    // The device's screen changed (a phone turned, a page resized): the game and what the
    // services draw are laid out again for it, with everything in play going on.
    void SetScreen(const ScreenInfo& screen);

    GameHost& host() { return *_host; }
    AppLoop& loop() { return *_loop; }

private:
    platform::SettingsStore& _store;
    PlatformServices& _services;
    std::unique_ptr<GameHost> _host;
    std::unique_ptr<AppLoop> _loop;
    std::unique_ptr<SaveNotice> _saveNotice;
};
