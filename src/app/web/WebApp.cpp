#include "app/web/WebApp.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>

#include "app/ScriptHooks.h"
#include "app/web/WebOptions.h"
#include "app/StoreDump.h"
#include "engine/Audio.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "game/Game.h"

namespace {

// Where the site's resources are packed in the page's file system, and the run's own folder.
constexpr const char* kResources = "/resources";
constexpr const char* kDataDir = "/data";
constexpr size_t kFrameWorkKept = 600;

// The canvas's size in CSS pixels: the window SDL makes on it.
engine::PixelSize CanvasCssSize(const Options& o) {
    double w = 0, h = 0;
    if (emscripten_get_element_css_size("#canvas", &w, &h) != EMSCRIPTEN_RESULT_SUCCESS || w < 1 || h < 1) {
        const double ratio = std::max(1.0, emscripten_get_device_pixel_ratio());
        return {std::max(1, int(o.screenWidth / ratio)), std::max(1, int(o.screenHeight / ratio))};
    }
    return {int(w), int(h)};
}

// The screen the page last measured for the game (its canvas resized or the phone turned):
// its length in UTF-8 bytes, 0 when nothing changed since it was last taken; then the line.
EM_JS(int, PageScreenLength, (), {
    const line = Module.vortaluxScreen;
    return typeof line === "string" ? lengthBytesUTF8(line) : 0;
});
EM_JS(void, TakePageScreen, (char* out, int size), {
    stringToUTF8(Module.vortaluxScreen, out, size);
    delete Module.vortaluxScreen;
});

}  // namespace

void WebApp::FollowPageScreen() {
    const int length = PageScreenLength();
    if (length <= 0) return;
    // The page's line is a few dozen bytes; anything much longer is cut, and then refused.
    const int kept = std::min(length, 256);
    std::string line(size_t(kept) + 1, '\0');
    TakePageScreen(line.data(), kept + 1);
    line.resize(std::strlen(line.c_str()));
    std::string error;
    const std::optional<ScreenInfo> screen = ParsePageScreen(line, error);
    if (!screen) {
        engine::Log(engine::LogLevel::Warning, error + "; the game stays laid out as it was");
        return;
    }
    _session->SetScreen(*screen);
}

std::unique_ptr<WebApp> WebApp::Start(Options options, std::string& error) {
    std::unique_ptr<WebApp> app(new WebApp());
    WebApp& a = *app;
    a._options = std::move(options);
    a._options.dataDir = kDataDir;
    a._options.cacheDir.clear();
    std::error_code ec;
    std::filesystem::create_directories(kDataDir, ec);
    engine::Resources::SetRoot(kResources);

    a._services = WebServices::Open(a._options, a._systemClock);
    const engine::PixelSize css = CanvasCssSize(a._options);
    a._display = engine::Display::OpenWindow(std::string(Game::PROJECT_NAME), css.w, css.h, true);
    if (!a._display) {
        error = "the browser gave the game no canvas to draw on (WebGL)";
        return nullptr;
    }
    engine::Audio::Open();  // the page resumes the sound at the first tap

    // A given start time plays on a clock that advances exactly with the frames, as the
    // headless run's does; otherwise the wall clock. The tab is the player's to close.
    a._session = std::make_unique<GameSession>(
        a._options, GameSession::Parts{a._display.get(), &a._services->store(), false, a._services.get(),
                                       &a._systemClock, false});
    a._session->Start();
    a._access = std::make_unique<AccessLayer>(*a._session);
    a._access->Update();
    a._animations = std::make_unique<AnimationLayer>(a._session->loop());
    a._frameWorkMs.reserve(kFrameWorkKept);
    return app;
}

WebApp::~WebApp() {
    _animations.reset();
    _access.reset();
    _session.reset();
    _display.reset();
}

long WebApp::Frames() const { return _session->host().loop().frameCount(); }

bool WebApp::StepTimed(double dt) {
    const double before = emscripten_get_now();
    const bool more = _session->loop().StepFrame(dt);
    const double work = emscripten_get_now() - before;
    if (_frameWorkMs.size() < kFrameWorkKept) {
        _frameWorkMs.push_back(work);
    } else {
        _frameWorkMs[_nextWork] = work;
    }
    _nextWork = (_nextWork + 1) % kFrameWorkKept;
    if (!more && !_ended) {
        // The game was closed (its quit key): everything is stored, as at a desktop exit.
        _ended = true;
        ToBackground();
    }
    return more;
}

std::vector<double> WebApp::FrameWorkMs() const {
    if (_frameWorkMs.size() < kFrameWorkKept) return _frameWorkMs;
    std::vector<double> ordered(_frameWorkMs.begin() + long(_nextWork), _frameWorkMs.end());
    ordered.insert(ordered.end(), _frameWorkMs.begin(), _frameWorkMs.begin() + long(_nextWork));
    return ordered;
}

long WebApp::FramesPresented() const { return _session->loop().presented(); }

long WebApp::FramesWithInput() const { return _session->loop().framesWithInput(); }

bool WebApp::AnimationFrame(double nowMs, double longestStep) {
    if (_ended) return false;
    const double dt = _lastFrameMs < 0 ? engine::FrameLoop::kHeadlessFrame
                                       : std::clamp((nowMs - _lastFrameMs) / 1000.0, 0.0, longestStep);
    _lastFrameMs = nowMs;
    FollowPageScreen();
    if (_paused) return true;
    _animations->LeaveToPage(true);
    const bool more = StepTimed(dt);
    _access->Update();
    _animations->Update();
    RestSoundWhenQuiet(nowMs);
    return more;
}

void WebApp::RestSoundWhenQuiet(double nowMs) {
    const bool was = _soundRest.Resting();
    if (_soundRest.Frame(engine::Audio::Sounding(), nowMs / 1000.0) == was) return;
    EM_ASM({ if (Module.vortaluxSound) Module.vortaluxSound.rest($0 !== 0); }, _soundRest.Resting() ? 1 : 0);
}

void WebApp::ToBackground() { _session->ToBackground(); }

void WebApp::ToForeground() { _session->ToForeground(); }

// Frames stepped many to one animation frame are drawn only at the end, as a headless run
// draws only what it saves: a browser's canvas shows one picture per animation frame anyway, and
// hundreds of frames drawn in one go only pile up the graphics work.
class WebApp::DrawingHeld {
public:
    explicit DrawingHeld(engine::FrameLoop& loop) : _loop(loop), _draw(std::move(loop.onDraw)) {
        loop.onDraw = nullptr;
    }
    ~DrawingHeld() {
        _loop.onDraw = std::move(_draw);
        if (_loop.onDraw) _loop.onDraw();
    }
    void DrawNow() const {
        if (_draw) _draw();
    }

private:
    engine::FrameLoop& _loop;
    std::function<void()> _draw;
};

long WebApp::Step(long frames) {
    FollowPageScreen();
    // A test's frames draw everything on the canvas, where its pictures are taken.
    _animations->LeaveToPage(false);
    long run = 0;
    {
        DrawingHeld held(_session->host().loop());
        for (; run < frames && !_ended && !_services->StorageBusy(); ++run) StepTimed(engine::FrameLoop::kHeadlessFrame);
    }
    _access->Update();
    _animations->Update();
    return _ended ? frames : run;
}

void WebApp::StartScript(const std::string& text) {
    _script = std::make_unique<Script>(Script::FromText(text));
    _scriptReports.clear();
}

bool WebApp::ContinueScript() {
    _animations->LeaveToPage(false);
    const bool ended = RunScript();
    _animations->Update();
    return ended;
}

bool WebApp::RunScript() {
    if (!_script) return true;
    FollowPageScreen();
    DrawingHeld held(_session->host().loop());
    Script::Hooks hooks = MakeScriptHooks(_session->host(), _session->loop());
    hooks.report = [this](const std::string& line) { _scriptReports.push_back(line); };
    hooks.screenshot = [this, &held](const std::string& file) {
        held.DrawNow();
        return _session->loop().Screenshot(file);
    };
    // The script's commands run before frames of exactly 1/60 s until it ends.
    while (!_ended && !_services->StorageBusy()) {
        if (!_script->BeforeFrame(engine::FrameLoop::kHeadlessFrame, hooks)) {
            _script.reset();
            _access->Update();
            return true;
        }
        StepTimed(engine::FrameLoop::kHeadlessFrame);
    }
    if (_ended) _script.reset();
    _access->Update();
    return _ended;
}

bool WebApp::Tap(const std::string& name) { return engine::Input::Tap(*_session->host().root(), name); }

std::string WebApp::SceneJson() { return _session->loop().SceneJson(); }

std::string WebApp::StoreJson() {
    std::map<std::string, std::string> entries;
    for (auto& [key, value] : _services->store().Entries()) entries[key] = value;
    return StoreDumpJson(entries);
}
