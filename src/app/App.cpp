#include "app/App.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <SDL.h>

#include "app/DesktopServices.h"
#include "app/GameSession.h"
#include "app/NotificationCommands.h"
#include "app/ScriptHooks.h"
#include "app/StoreDump.h"
#include "engine/Audio.h"
#include "engine/Display.h"
#include "engine/Log.h"
#include "engine/OutsideText.h"
#include "engine/PictureCache.h"
#include "engine/Resources.h"
#include "game/Game.h"
#include "engine/Log.h"
#include "platform/store/SaveBackup.h"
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
App::~App() {
    if (_logSinkSet) engine::SetLogSink(nullptr);  // also when the log file stopped meanwhile
}

void App::OpenLogFile() {
    std::string why;
    if (!_logFile.Open(platform::LogFile::DefaultFolder(), why)) {
        engine::Log(engine::LogLevel::Info, "no log file: " + why);
        return;
    }
    // The window's log: standard error, and the log file.
    _logSinkSet = true;
    engine::SetLogSink([this](engine::LogLevel level, const std::string& line) {
        std::fprintf(stderr, "%s\n", engine::FormatLogLine(level, line).c_str());
        _logFile.Write(engine::LevelPrefix(level) + line);
    });
}

void App::SaveDesktopSettings() {
    if (!_display || _display->IsHeadless()) return;
    _desktopSettings.fullscreen = _display->IsFullscreen();
    const engine::PixelSize size = _display->WindowedSize();
    using Settings = platform::DesktopSettings;
    if (size.w >= Settings::kMinSide && size.h >= Settings::kMinSide && size.w <= Settings::kMaxSide &&
        size.h <= Settings::kMaxSide) {
        _desktopSettings.windowWidth = size.w;
        _desktopSettings.windowHeight = size.h;
    }
    std::string why;
    if (!_desktopSettings.Save(_desktopSettingsFile, why)) engine::Log(engine::LogLevel::Warning, "window settings not kept: " + why);
}

void App::OpenStore() {
    _store = platform::SqliteSettingsStore::Open(_options.dataDir, [](const std::string& line) { engine::Log(engine::LogLevel::Info, "store: " + line); });
    if (!_store) {
        engine::Log(engine::LogLevel::Warning, "store: cannot open a database in " + _options.dataDir.string() +
                        "; playing from memory, progress will not be kept");
        _store = std::make_unique<platform::MemorySettingsStore>();
        _storeInMemory = true;
    }
}

int App::Run() {
    // From here on SIGINT and SIGTERM end the run at the next frame, with what is pending stored.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    if (_options.backup) return Backup();        // reads only, beside a running game
    if (_options.dumpStore) return DumpStore();  // reads only, beside a running game
    // The reminders' schedule is read and delivered beside a running game, without its lock.
    if (_options.deliverNotifications || _options.listNotifications) {
        int status = 0;
        if (_options.deliverNotifications) status = notificationcommands::Deliver(_options);
        if (_options.listNotifications && status == 0) status = notificationcommands::List(_options);
        return status;
    }
    if (!LoadScript()) return 2;
    if (!FindResources()) return 1;
    std::string why;
    const auto locked = _lock.Acquire(_options.dataDir, why);
    if (locked == platform::DesktopSaveLock::Result::AlreadyRunning) {
        // Before the log is opened: a refused start leaves the running game's log alone.
        std::fprintf(stderr, "VORTALUX is already running with this saved game\n");
        return 1;
    }
    // Headless runs (tests, pictures) write nothing into the user's state folder.
    if (!_options.headless) OpenLogFile();
    if (locked == platform::DesktopSaveLock::Result::Unavailable)
        engine::Log(engine::LogLevel::Warning, "no lock on the data folder (" + why + "); the saved game can't be written either");
    OpenStore();
    return Play();
}

// Without its pictures the game would draw an empty screen: it says where it looked instead.
bool App::FindResources() {
    const auto root = engine::Resources::Root();
    if (engine::Resources::IsResourceFolder(root)) return true;
    if (const char* env = std::getenv("VORTALUX_RESOURCES"); env && *env) {
        std::fprintf(stderr, "vortalux: VORTALUX_RESOURCES=%s holds none of the game's resources (no Images folder)\n",
                     engine::QuotedOutsideText(env).c_str());
    } else {
        std::fprintf(stderr, "vortalux: the game's resources are not installed (looked in %s)\n",
                     engine::QuotedOutsideText(engine::Resources::WhereLooked(engine::Resources::ProgramFolder())).c_str());
    }
    return false;
}

bool App::LoadScript() {
    if (!_options.script) return true;
    std::string error;
    if (!Script::Load(_options.script->string(), _script, error)) {
        std::fprintf(stderr, "vortalux: %s\n", error.c_str());
        return false;
    }
    return true;
}

int App::DumpStore() {
    const auto read = platform::SqliteSettingsStore::ReadOnly(_options.dataDir);
    if (read.status != platform::SqliteSettingsStore::ReadResult::Ok) {
        std::fprintf(stderr, "vortalux: cannot read the saved game: %s\n", engine::OneLine(read.why).c_str());
        return 1;
    }
    if (!read.note.empty()) std::fprintf(stderr, "vortalux: %s\n", read.note.c_str());
    const std::string out = StoreDumpJson(read.entries);
    if (std::fputs(out.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "vortalux: could not write the dump\n");
        return 1;
    }
    return 0;
}

int App::Backup() {
    using Result = platform::SaveBackupResult;
    const Result r = platform::BackupSave(_options.dataDir, *_options.backup);
    switch (r.status) {
        case Result::Written:
            std::printf("saved game copied to %s (%zu entries)\n", engine::QuotedOutsideText(_options.backup->string()).c_str(),
                        r.entries);
            return std::fflush(stdout) == 0 ? 0 : 1;
        case Result::BadTarget:
            std::fprintf(stderr, "vortalux: --backup: %s\n", engine::OneLine(r.why).c_str());
            return 2;
        case Result::NoSave:
        case Result::Failed:
            break;
    }
    std::fprintf(stderr, "vortalux: no backup made: %s\n", engine::OneLine(r.why).c_str());
    return 1;
}

namespace {

// The window shows the simulated screen scaled to fit a 450 × 800 portrait window.
engine::PixelSize WindowSizeFor(int w, int h) {
    const double scale = std::min(450.0 / w, 800.0 / h);
    return {std::max(1, int(w * scale + 0.5)), std::max(1, int(h * scale + 0.5))};
}

// The screen of a window that plays at its own size: its pixels, all of them safe, with no
// density given (as the default screen has none).
ScreenInfo WindowScreen(int width, int height) {
    ScreenInfo screen;
    screen.width = screen.safeWidth = float(std::max(width, ScreenLimits::MIN_SIDE));
    screen.height = screen.safeHeight = float(std::max(height, ScreenLimits::MIN_SIDE));
    screen.dpi = 0;
    return screen;
}

}  // namespace

void App::ForgetWindowSizeBeyondTheScreen(engine::PixelSize byDefault) {
    if (!_desktopSettings.HasWindowSize()) return;
    const auto screen = engine::Display::LargestScreen();
    if (!screen) return;
    const std::string remembered =
        std::to_string(_desktopSettings.windowWidth) + "x" + std::to_string(_desktopSettings.windowHeight);
    // No larger than the default is never too large: the window would open at that anyway.
    if (_desktopSettings.ForgetWindowSizeBeyond(std::max(screen->w, byDefault.w), std::max(screen->h, byDefault.h)))
        engine::Log(engine::LogLevel::Warning, "window settings: the remembered size " + remembered +
                                                   " is larger than the largest screen (" + std::to_string(screen->w) +
                                                   "x" + std::to_string(screen->h) + "): opening at the default");
}

bool App::OpenDisplay() {
    if (_options.headless) {
        engine::Audio::OpenSilent("headless run");
        _display = engine::Display::OpenHeadless(_options.screenWidth, _options.screenHeight);
    } else {
        // The window opens at its last size, else at the phone's scaled to fit 450 × 800.
        _desktopSettingsFile = platform::DesktopSettings::DefaultFile();
        std::string refused;
        _desktopSettings = platform::DesktopSettings::Load(_desktopSettingsFile, &refused);
        if (!refused.empty()) engine::Log(engine::LogLevel::Warning, "window settings: " + refused);
        auto size = WindowSizeFor(_options.screenWidth, _options.screenHeight);
        ForgetWindowSizeBeyondTheScreen(size);
        if (_desktopSettings.HasWindowSize()) size = {_desktopSettings.windowWidth, _desktopSettings.windowHeight};
        _display = engine::Display::OpenWindow(std::string(Game::PROJECT_NAME), size.w, size.h, true);
        if (_display && !RealWindow()) _display.reset();  // an invisible window is no window to play in
        if (!_display) {
            std::fprintf(stderr, "vortalux: cannot open a window (no display?); try --headless\n");
            return false;
        }
        _display->SetIcon(engine::Resources::Root() / "Icons" / "vortalux.svg");
        if (_desktopSettings.fullscreen) _display->SetFullscreen(true);
        engine::Audio::Open();
    }
    if (!_display) engine::Log(engine::LogLevel::Info, "no drawing target: running without pictures");
    return true;
}

int App::Play() {
    const auto started = std::chrono::steady_clock::now();
    _services = DesktopServices::Open(_options, _systemClock);
    // Pictures rasterised once are kept in the cache folder for the next start.
    if (!_options.cacheDir.empty()) engine::PictureCache::SetFolder(_options.cacheDir / "pictures");
    if (!OpenDisplay()) return 1;
    // A window plays at its own size, as a page does, unless a screen was asked for: laid out
    // for it from the start and again at each resize, with everything in play going on.
    const bool followsWindow = !_options.headless && _display && !_options.screenGiven;
    if (followsWindow) {
        const ScreenInfo own = WindowScreen(_display->Size().w, _display->Size().h);
        _options.screenWidth = int(own.width);
        _options.screenHeight = int(own.height);
    }

    GameSession session(_options, {_display.get(), _store.get(), _storeInMemory, _services.get(), &_systemClock,
                                   true, started});
    session.loop().onFullscreenToggled = [this] { SaveDesktopSettings(); };
    if (followsWindow)
        session.loop().onResized = [&session](int width, int height) { session.SetScreen(WindowScreen(width, height)); };
    // SDL has no bridge to a screen reader: the window's log says what the game says aloud.
    if (!_options.headless)
        session.host().game().announcer().Listen(
            [](const std::string& line) { engine::Log(engine::LogLevel::Info, "says: " + line); });
    session.Start();
    if (_options.script) session.loop().SetScript(_script, MakeScriptHooks(session.host(), session.loop()));

    // Headless without a script runs one frame unless told; a script runs to its end.
    const long frameLimit = _options.frames.value_or(_options.headless && !_options.script ? 1 : -1);
    session.loop().Run(frameLimit, g_quit);

    int status = 0;
    if (_options.screenshot && !session.loop().Screenshot(_options.screenshot->string())) {
        std::fprintf(stderr, "vortalux: could not write screenshot %s\n", _options.screenshot->c_str());
        status = 2;
    }
    if (_options.dumpScene && !session.loop().DumpScene(_options.dumpScene->string())) {
        std::fprintf(stderr, "vortalux: could not write %s\n", _options.dumpScene->c_str());
        status = 2;
    }
    session.ToBackground();  // closing the game is going to the background
    SaveDesktopSettings();
    return status;
}
