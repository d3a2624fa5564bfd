#pragma once
#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Script.h"
#include "engine/FrameLoop.h"
#include "engine/Input.h"
#include "engine/Math.h"
#include "game/ScreenMetrics.h"

class Controls;
class GameHost;
namespace engine {
class Display;
class Renderer;
struct AnimationLeftOut;
}  // namespace engine

// The run's frames: the display's events become taps, keys and the app's trips to the
// background; the game steps; a window draws every frame, a headless run only the frames it
// saves. A frame can be stepped from outside (a browser's animation frame) or Run to the end.
class AppLoop {
public:
    // display may be null (nothing to draw on); both outlive the loop. started: when the run
    // began, for the log's time to the first frame.
    AppLoop(GameHost& host, engine::Display* display, const ScreenInfo& screen, bool headless,
            std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now());
    ~AppLoop();
    AppLoop(const AppLoop&) = delete;
    AppLoop& operator=(const AppLoop&) = delete;

    // A script's commands run before each frame until it ends; a headless run ends with it,
    // a window stays open once its script has run.
    void SetScript(Script& script, Script::Hooks hooks);

    // One frame of dt seconds, with the script's commands due before it. Returns whether more
    // frames are to come (false once a quit was asked or a headless script ended).
    bool StepFrame(double dt = engine::FrameLoop::kHeadlessFrame);
    // Frames until the run ends, at most frameLimit of them (negative: no limit) or until
    // stopAsked; a window sleeps out the rest of each 60th of a second.
    void Run(long frameLimit, const volatile std::sig_atomic_t& stopAsked);

    // The window's close button, the back key on the bare machine: the run ends after this frame.
    void RequestQuit() { _quitAsked = true; }
    bool QuitAsked() const { return _quitAsked; }
    // Frames drawn and shown (a frame where nothing changed shows nothing).
    long presented() const { return _presented; }
    // Frames that had the player's input (a pointer, a key, a pad's button, a tap asked for).
    long framesWithInput() const { return _framesWithInput; }
    // A browser's page runs the images' animations over the frames itself while this is on
    // (engine::Renderer::leaveAnimationsToHost); what the last frame drawn left to it.
    void LeaveAnimationsToPage(bool leave);
    const std::vector<engine::AnimationLeftOut>& AnimationsLeftOut() const;
    bool Over() const { return _over; }

    // A window key by its SDL name, or a game controller's button, as the window's own events
    // bring them (scripts replay them here); false for one that stands for nothing.
    bool PressKey(const std::string& key);
    bool PressPad(const std::string& button);
    // Whether the back key on the bare machine ends the run (true, the default) or does nothing.
    void SetBackEndsTheGame(bool ends);

    // F11 and Alt+Enter switch the window between full screen and its size; then this is
    // called (the app remembers the choice).
    std::function<void()> onFullscreenToggled;
    // The window's pixels changed (resized, full screen or back), before the frame's input.
    std::function<void(int width, int height)> onResized;

    // The app leaving the screen (minimised, hidden, closed) and coming back.
    void ToBackground();
    void ToForeground();

    // A tap at a world point (design units, y up), made at the next frame's input as a
    // finger's press and release there: what the browser's accessible buttons press with.
    void TapAt(engine::Vec2 point) { _tapsAsked.push_back(point); }
    // Design units the display shows: the whole WIN_SIZE fits in, extra room shows more.
    engine::Vec2 WorldSize() const;

    // The current frame as a PNG (drawn first in a headless run); false without a display.
    bool Screenshot(const std::string& file);
    // The element tree as JSON, each text with the size it is drawn at on this screen; written
    // to a file.
    std::string SceneJson() const;
    bool DumpScene(const std::string& file);

private:
    void HandleInput();
    // F11 or Alt+Return: full screen on or off (true); any other key is none of the window's.
    bool WindowKey(const std::string& key);
    // What changed since the last drawn frame, drawn and shown (nothing when nothing changed).
    void Draw();
    void DrawWhole();
    // Every kFrameReportSeconds the log says how many frames a second a window stepped and showed.
    void ReportFrames(std::chrono::steady_clock::time_point now);

    static constexpr int kHiddenFrameMs = 250;
    static constexpr double kFrameReportSeconds = 10.0;

    GameHost& _host;
    engine::Display* _display;
    ScreenInfo _screen;
    bool _headless;
    std::chrono::steady_clock::time_point _started;
    std::unique_ptr<engine::Renderer> _renderer;
    engine::Input _input;
    std::unique_ptr<Controls> _controls;
    std::vector<engine::Vec2> _tapsAsked;
    Script* _script = nullptr;
    Script::Hooks _hooks;
    bool _inBackground = false;
    bool _quitAsked = false;
    bool _over = false;
    long _presented = 0;
    long _framesWithInput = 0;
    std::chrono::steady_clock::time_point _reportStart{};
    long _reportStepped = 0, _reportPresented = 0;
};
