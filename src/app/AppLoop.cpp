#include "app/AppLoop.h"

#include <algorithm>
#include <cstdio>
#include <thread>
#include <utility>

#include "engine/Audio.h"
#include "engine/Display.h"
#include "engine/Log.h"
#include "engine/Renderer.h"
#include "engine/SceneDump.h"
#include "game/GameHost.h"
#include "game/Controls.h"
#include "game/Style.h"

namespace {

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

AppLoop::AppLoop(GameHost& host, engine::Display* display, const ScreenInfo& screen, bool headless,
                 std::chrono::steady_clock::time_point started)
    : _host(host), _display(display), _screen(screen), _headless(headless), _started(started) {
    engine::FrameLoop& loop = _host.loop();
    engine::Audio::SetClock([&loop] { return loop.time(); });
    if (_display) {
        _renderer = std::make_unique<engine::Renderer>(*_display);
        _renderer->clearColor = style::BACKGROUND;  // bars beside the game take its colour, not black
    }
    _controls = std::make_unique<Controls>(_host.game(), *_host.root());
    loop.onInput = [this] { HandleInput(); };
    // A window draws every frame; a headless run draws only the frames it saves.
    if (!_headless) loop.onDraw = [this] { Draw(); };
}

AppLoop::~AppLoop() {
    engine::FrameLoop& loop = _host.loop();
    loop.onInput = nullptr;
    loop.onDraw = nullptr;
}

void AppLoop::SetScript(Script& script, Script::Hooks hooks) {
    _script = &script;
    _hooks = std::move(hooks);
}

engine::Vec2 AppLoop::WorldSize() const {
    const engine::Vec2 px = _display ? _display->PixelSizeF() : engine::Vec2{_screen.width, _screen.height};
    return WorldSizeFor(px, _host.metrics().WIN_SIZE);
}

void AppLoop::HandleInput() {
    engine::Element& root = *_host.root();
    bool input = !_tapsAsked.empty();
    for (const engine::Vec2 point : std::exchange(_tapsAsked, {})) {
        _input.PointerDown(root, point);
        _input.PointerUp(root, point);
    }
    if (!_display) {
        _framesWithInput += input;
        return;
    }
    engine::DisplayEvents events = _display->PollEvents();
    input = input || !events.pointer.empty() || !events.keys.empty() || !events.pad.empty();
    _framesWithInput += input;
    if (events.quit) RequestQuit();
    if (events.hidden) ToBackground();
    if (events.shown) ToForeground();
    if (events.resized && onResized) onResized(_display->Size().w, _display->Size().h);
    _input.Handle(root, events, _display->PixelSizeF(), WorldSize());
    // The window's own keys are the window's; every other key and button goes to the game.
    std::erase_if(events.keys, [this](const std::string& key) { return WindowKey(key); });
    _controls->Handle(events);
    if (_controls->quitAsked()) RequestQuit();
}

bool AppLoop::WindowKey(const std::string& key) {
    if (key != "F11" && key != "Alt+Return") return false;
    if (_display) {
        _display->SetFullscreen(!_display->IsFullscreen());
        if (onFullscreenToggled) onFullscreenToggled();
    }
    return true;
}

bool AppLoop::PressKey(const std::string& key) {
    if (WindowKey(key)) return true;
    const bool known = _controls->Key(key);
    if (_controls->quitAsked()) RequestQuit();
    return known;
}

bool AppLoop::PressPad(const std::string& button) {
    const bool known = _controls->Pad(button);
    if (_controls->quitAsked()) RequestQuit();
    return known;
}

void AppLoop::SetBackEndsTheGame(bool ends) { _controls->SetBackEndsTheGame(ends); }

void AppLoop::Draw() {
    if (!_renderer) return;
    // A window out of sight draws nothing; it is drawn whole when it comes back.
    if (_inBackground && !_headless) return;
    if (_renderer->DrawChanges(*_host.root(), WorldSize())) ++_presented;
}

void AppLoop::LeaveAnimationsToPage(bool leave) {
    if (_renderer) _renderer->leaveAnimationsToHost = leave;
}

const std::vector<engine::AnimationLeftOut>& AppLoop::AnimationsLeftOut() const {
    static const std::vector<engine::AnimationLeftOut> none;
    return _renderer ? _renderer->animationsLeftOut() : none;
}

void AppLoop::DrawWhole() {
    if (_renderer) _renderer->Draw(*_host.root(), WorldSize());
}

bool AppLoop::StepFrame(double dt) {
    if (_over) return false;
    if (_script && !_script->BeforeFrame(dt, _hooks)) {
        if (_script->Quit() || _headless) {
            _over = true;
            return false;
        }
        _script = nullptr;  // a window stays open once its script has run
    }
    _host.Step(dt);
    if (_host.loop().frameCount() == 1) {
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - _started).count();
        engine::Log(engine::LogLevel::Info, "first frame after " + std::to_string(ms) + " ms");
    }
    if (_quitAsked) _over = true;
    return !_over;
}

void AppLoop::Run(long frameLimit, const volatile std::sig_atomic_t& stopAsked) {
    auto lastFrame = std::chrono::steady_clock::now();
    for (long f = 0; (frameLimit < 0 || f < frameLimit) && !_over && !stopAsked; ++f) {
        double dt = engine::FrameLoop::kHeadlessFrame;
        if (!_headless) {
            if (_inBackground && _display) {
                // Out of sight nothing is drawn: a few frames a second keep the timers, the
                // services and the store's commits going, and an event (the window shown) wakes
                // the loop at once.
                const auto next = lastFrame + std::chrono::milliseconds(kHiddenFrameMs);
                _display->WaitForEvent(std::chrono::duration<double>(next - std::chrono::steady_clock::now()).count());
            } else {
                // 60 frames per second in a window: sleep out the rest of the frame.
                std::this_thread::sleep_until(lastFrame + std::chrono::microseconds(16667));
            }
            const auto now = std::chrono::steady_clock::now();
            const double longest = _inBackground ? 1.0 : 0.1;  // a longer gap is a stall, not time played
            dt = std::min(longest, std::chrono::duration<double>(now - lastFrame).count());
            lastFrame = now;
        }
        if (!StepFrame(dt)) break;
        if (!_headless) ReportFrames(lastFrame);
    }
}

void AppLoop::ReportFrames(std::chrono::steady_clock::time_point now) {
    const long stepped = _host.loop().frameCount();
    if (_reportStart.time_since_epoch().count() == 0) {
        _reportStart = now;
        _reportStepped = stepped;
        _reportPresented = _presented;
        return;
    }
    const double seconds = std::chrono::duration<double>(now - _reportStart).count();
    if (seconds < kFrameReportSeconds) return;
    char line[160];
    std::snprintf(line, sizeof line, "window: %.1f frames stepped and %.1f presented a second over %.0f s%s",
                  double(stepped - _reportStepped) / seconds, double(_presented - _reportPresented) / seconds, seconds,
                  _inBackground ? " (out of sight)" : "");
    engine::Log(engine::LogLevel::Info, line);
    _reportStart = now;
    _reportStepped = stepped;
    _reportPresented = _presented;
}

void AppLoop::ToBackground() {
    if (_inBackground) return;
    _inBackground = true;
    _host.game().OnApplicationPause(true);
}

void AppLoop::ToForeground() {
    if (!_inBackground) return;
    _inBackground = false;
    if (_renderer) _renderer->DamageAll();
    _host.game().OnApplicationPause(false);
}

bool AppLoop::Screenshot(const std::string& file) {
    if (!_display) return false;
    // A kept window frame is the one shown; a headless run, or a canvas that keeps nothing, draws it.
    if (_headless || !_display->KeepsFrame()) DrawWhole();
    return _display->Screenshot(file);
}

std::string AppLoop::SceneJson() const {
    const engine::Vec2 px = _display ? _display->PixelSizeF() : engine::Vec2{_screen.width, _screen.height};
    return engine::DumpTree(*_host.root(), px.y / WorldSize().y);
}

bool AppLoop::DumpScene(const std::string& file) { return WriteFile(file, SceneJson()); }
