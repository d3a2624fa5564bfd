#include "app/App.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <algorithm>
#include <string>
#include <thread>

#include <SDL.h>

#include "engine/Audio.h"
#include "engine/Display.h"
#include "engine/FrameLoop.h"
#include "engine/Input.h"
#include "engine/PictureCache.h"
#include "engine/Renderer.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/SceneDump.h"
#include "app/DesktopDevice.h"
#include "game/SaveNotice.h"
#include "app/NotificationCommands.h"
#include "app/Script.h"
#include "app/StoreDump.h"
#include "game/Game.h"
#include "game/GameHost.h"
#include "game/KeyBindings.h"
#include "game/save/SecurityPlayerPrefs.h"
#include "game/save/StoredKeys.h"
#include "game/services/GamesCatalog.h"
#include "platform/games/LocalGamesProfile.h"
#include "platform/ads/TestAdNetwork.h"
#include "platform/clock/Clock.h"
#include "platform/http/CurlHttpClient.h"
#include "platform/log/Log.h"
#include "platform/store/SettingsStore.h"
#include "platform/store/SqliteSettingsStore.h"

namespace {

volatile std::sig_atomic_t g_quit = 0;

void OnSignal(int) { g_quit = 1; }

// SDL falls back to an off-screen video driver when there is no display; unless someone
// asked for it by name, that is no window to play in.
bool RealWindow() {
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    const bool invisible = driver && (std::string(driver) == "offscreen" || std::string(driver) == "dummy");
    return !invisible || (asked && *asked);
}

}  // namespace

App::App(Options options) : _options(std::move(options)) {}
App::~App() { SecurityPlayerPrefs::SetStore(nullptr); }

void App::OpenStore() {
    auto log = [](const std::string& line) { engine::LogLine("store: " + line); };
    SecurityPlayerPrefs::SetLog(log);
    _store = platform::SqliteSettingsStore::Open(_options.dataDir, log);
    if (!_store) {
        engine::LogLine("store: cannot open a database in " + _options.dataDir.string() +
                        "; playing from memory, progress will not be kept");
        _store = std::make_unique<platform::MemorySettingsStore>();
        _storeInMemory = true;
    }
    SecurityPlayerPrefs::SetStore(_store.get());
}

int App::Run() {
    platform::SetLogSink([](const std::string& line) { engine::LogLine(line); });
    // From here on SIGINT and SIGTERM end the run at the next frame, with what is pending stored.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    if (_options.dumpStore) return DumpStore();  // reads only, beside a running game
    // The reminders' schedule is read and delivered beside a running game, without its lock.
    if (_options.deliverNotifications || _options.listNotifications) {
        int status = 0;
        if (_options.deliverNotifications) status = notificationcommands::Deliver(_options);
        if (_options.listNotifications && status == 0) status = notificationcommands::List(_options);
        return status;
    }
    if (!LoadScript()) return 2;
    std::string why;
    switch (_lock.Acquire(_options.dataDir, why)) {
        case DataFolderLock::Result::Held: break;
        case DataFolderLock::Result::AlreadyRunning:
            std::fprintf(stderr, "VORTALUX is already running with this saved game\n");
            return 1;
        case DataFolderLock::Result::Unavailable:
            engine::LogLine("no lock on the data folder (" + why + "); the saved game can't be written either");
            break;
    }
    OpenStore();
    return Play();
}

bool App::LoadScript() {
    if (!_options.script) return true;
    std::string error;
    if (!Script::Load(*_options.script, _script, error)) {
        std::fprintf(stderr, "vortalux: %s\n", error.c_str());
        return false;
    }
    return true;
}

int App::DumpStore() {
    const auto read = platform::SqliteSettingsStore::ReadOnly(_options.dataDir);
    if (read.status != platform::SqliteSettingsStore::ReadResult::Ok) {
        std::fprintf(stderr, "vortalux: cannot read the saved game: %s\n", read.why.c_str());
        return 1;
    }
    const std::string out = StoreDumpJson(read.entries);
    if (std::fputs(out.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "vortalux: could not write the dump\n");
        return 1;
    }
    return 0;
}

namespace {

// The window shows the simulated screen scaled to fit a 450 × 800 portrait window.
engine::PixelSize WindowSizeFor(int w, int h) {
    const double scale = std::min(450.0 / w, 800.0 / h);
    return {std::max(1, int(w * scale + 0.5)), std::max(1, int(h * scale + 0.5))};
}

// Design units shown by a target of pixelSize: the whole WIN_SIZE fits in, any extra
// room shows more around it.
engine::Vec2 WorldSizeFor(engine::Vec2 pixelSize, engine::Vec2 winSize) {
    const float scale = std::min(pixelSize.x / winSize.x, pixelSize.y / winSize.y);
    return pixelSize / scale;
}

bool WriteFile(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    const bool flushed = std::fflush(f) == 0;  // a full disk shows here or at the close
    const bool closed = std::fclose(f) == 0;
    return written && flushed && closed;
}

}  // namespace

int App::Play() {
    const auto started = std::chrono::steady_clock::now();
    Script& script = _script;

    // The built-in test ad network stands in for both ad SDKs unless --ads off.
    std::shared_ptr<platform::TestAdNetwork> adNetwork;
    if (!_options.ads || *_options.ads != "off") {
        platform::TestAdSettings adSettings;
        if (_options.ads) {
            std::string error;
            auto parsed = platform::TestAdSettings::Parse(*_options.ads, error);
            if (!parsed) {
                std::fprintf(stderr, "vortalux: %s\n", error.c_str());
                return 2;
            }
            adSettings = *parsed;
        }
        adNetwork = platform::TestAdNetwork::Create(adSettings, _options.dataDir);
    }

    ScreenInfo screen;
    screen.width = float(_options.screenWidth);
    screen.height = float(_options.screenHeight);
    screen.dpi = _options.dpi;
    screen.safeX = 0;
    screen.safeY = 0;
    screen.safeWidth = screen.width;
    screen.safeHeight = screen.height;
    if (_options.safeArea) {
        const auto& a = *_options.safeArea;
        screen.safeX = float(a[0]);
        screen.safeY = float(a[1]);
        screen.safeWidth = float(a[2]);
        screen.safeHeight = float(a[3]);
    }

    // Pictures rasterised once are kept in the cache folder for the next start.
    if (!_options.cacheDir.empty()) engine::PictureCache::SetFolder(_options.cacheDir / "pictures");

    const bool headless = _options.headless;
    std::unique_ptr<engine::Display> display;
    if (headless) {
        engine::Audio::OpenSilent("headless run");
        display = engine::Display::OpenHeadless(_options.screenWidth, _options.screenHeight);
    } else {
        const auto size = WindowSizeFor(_options.screenWidth, _options.screenHeight);
        display = engine::Display::OpenWindow(std::string(Game::PROJECT_NAME), size.w, size.h, true);
        if (display && !RealWindow()) display.reset();  // an invisible window is no window to play in
        if (!display) {
            std::fprintf(stderr, "vortalux: cannot open a window (no display?); try --headless\n");
            return 1;
        }
        engine::Audio::Open();
    }
    if (!display) engine::LogLine("no drawing target: running without pictures");

    platform::TimePoint startTime = std::chrono::system_clock::now();
    if (_options.now) startTime = *platform::ParseIsoUtc(*_options.now);
    const uint64_t seed = _options.seed.value_or(
        uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()));

    // The window plays on the wall clock (gift countdowns and reminders follow real time);
    // headless runs and scripts on a clock that advances exactly with the frames.
    platform::SystemClock systemClock;
    DesktopDevice device;
    GameServices services;
    services.device = &device;
    // The games service: the local games profile in the data folder, unless --games off.
    std::unique_ptr<platform::LocalGamesProfile> games;
    if (!_options.gamesOff) {
        games = std::make_unique<platform::LocalGamesProfile>(
            platform::GamesProfileFile::Open(_options.dataDir, [](const std::string& line) { platform::Log(line); }),
            GameGamesCatalog(), platform::LocalGamesProfile::LocalUserName());
        services.games = games.get();
    }
    if (adNetwork) {
        services.ads = &adNetwork->ads();
        services.videoAds = &adNetwork->videoAds();
    }
    auto notifications = notificationcommands::OpenService(_options, systemClock);
    services.notifications = notifications.get();
    device.SetNotifications(notifications.get());
    platform::CurlHttpClient http;
    services.http = &http;
    std::unique_ptr<GameHost> hostPtr =
        headless || _options.now || _options.script
            ? std::make_unique<GameHost>(seed, startTime, screen, platform::LocalOffsetAt(startTime), services)
            : std::make_unique<GameHost>(seed, systemClock, screen, services);
    GameHost& host = *hostPtr;
    if (games) games->Attach(host.serviceLayer(), host.metrics().WIN_SIZE, host.clock());
    if (adNetwork)
        adNetwork->Attach(host.serviceLayer(), {screen.width, screen.height, screen.dpi, host.metrics().WIN_SIZE});
    if (notifications) {
        notifications->SetClock(host.clock());
        notifications->SetDialogLayer(host.serviceLayer());
    }
    if (_options.crossUrl) host.game().CROSS_URL = Game::CrossUrlFor(*_options.crossUrl);
    host.game().temporaryCachePath = _options.cacheDir;
    // The app leaving the screen (minimised, hidden, closed) and coming back.
    bool inBackground = false;
    auto toBackground = [&] {
        if (inBackground) return;
        inBackground = true;
        host.game().OnApplicationPause(true);
    };
    auto toForeground = [&] {
        if (!inBackground) return;
        inBackground = false;
        host.game().OnApplicationPause(false);
    };
    engine::FrameLoop& loop = host.loop();
    engine::Audio::SetClock([&loop] { return loop.time(); });
    std::unique_ptr<engine::Renderer> renderer;
    if (display) renderer = std::make_unique<engine::Renderer>(*display);
    engine::Input input;
    bool quit = false;

    auto worldSize = [&] {
        const engine::Vec2 px = display ? display->PixelSizeF() : engine::Vec2{screen.width, screen.height};
        return WorldSizeFor(px, host.metrics().WIN_SIZE);
    };

    loop.onInput = [&] {
        if (!display) return;
        engine::DisplayEvents events = display->PollEvents();
        if (events.quit) quit = true;
        if (events.hidden) toBackground();
        if (events.shown) toForeground();
        input.Handle(*host.root(), events, display->PixelSizeF(), worldSize());
        for (const std::string& key : events.keys) {
            if (key == "Escape") quit = true;
            // Autoplay's key works as holding the spin button would: only where it can be reached.
            else if (key == "A") {
                if (keybindings::IsReachable(*host.root(), names::SPIN_BUTTON)) host.game().ToggleAutoplay();
            }
            else keybindings::PressKey(*host.root(), key);
        }
    };
    // A window draws every frame; a headless run draws only the frames it saves.
    auto draw = [&] {
        if (renderer) renderer->Draw(*host.root(), worldSize());
    };
    if (!headless) loop.onDraw = draw;
    auto screenshot = [&](const std::string& file) {
        if (!display) return false;
        if (headless) draw();
        return display->Screenshot(file);
    };
    SaveNotice saveNotice(host, *_store, _storeInMemory);
    loop.onEndFrame.push_back([this, &saveNotice] {
        _store->Commit();
        saveNotice.AfterCommit();
    });
    loop.onEndFrame.push_back([] { engine::Audio::Update(); });

    host.Start();

    const Script::Hooks hooks{
        [&](const std::string& name) { return engine::Input::Tap(*host.root(), name); },
        screenshot,
        [&](const std::string& file) { return WriteFile(file, engine::DumpTree(*host.root())); },
        [](const std::string& message) { std::fprintf(stderr, "vortalux: %s\n", message.c_str()); },
        toBackground,
        toForeground,
    };

    // Headless without a script runs one frame unless told; a script runs to its end.
    bool scripted = _options.script.has_value();
    const long frameLimit = _options.frames.value_or(headless && !scripted ? 1 : -1);
    auto lastFrame = std::chrono::steady_clock::now();
    for (long f = 0; (frameLimit < 0 || f < frameLimit) && !quit && !g_quit; ++f) {
        double dt = engine::FrameLoop::kHeadlessFrame;
        if (!headless) {
            // 60 frames per second in a window: sleep out the rest of the frame.
            const auto next = lastFrame + std::chrono::microseconds(16667);
            std::this_thread::sleep_until(next);
            const auto now = std::chrono::steady_clock::now();
            dt = std::min(0.1, std::chrono::duration<double>(now - lastFrame).count());
            lastFrame = now;
        }
        if (scripted && !script.BeforeFrame(dt, hooks)) {
            if (script.Quit() || headless) break;
            scripted = false;  // a window stays open once its script has run
        }
        host.Step(dt);
        if (f == 0) {
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
            engine::LogLine("first frame after " + std::to_string(ms) + " ms");
        }
    }

    int status = 0;
    if (_options.screenshot && !screenshot(*_options.screenshot)) {
        std::fprintf(stderr, "vortalux: could not write screenshot %s\n", _options.screenshot->c_str());
        status = 2;
    }
    if (_options.dumpScene && !WriteFile(*_options.dumpScene, engine::DumpTree(*host.root()))) {
        std::fprintf(stderr, "vortalux: could not write %s\n", _options.dumpScene->c_str());
        status = 2;
    }
    toBackground();  // closing the game is going to the background
    _store->Commit();
    return status;
}
