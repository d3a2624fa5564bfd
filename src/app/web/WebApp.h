#pragma once
#include <memory>
#include <string>
#include <vector>

#include "app/GameSession.h"
#include "app/Options.h"
#include "app/Script.h"
#include "app/web/AccessLayer.h"
#include "app/web/AnimationLayer.h"
#include "app/web/SoundRest.h"
#include "app/web/WebServices.h"
#include "engine/Display.h"
#include "platform/clock/Clock.h"

// The game in a browser page: the browser's forms of the display (the canvas), the store and
// the services, played by the same GameSession as the desktop's, stepped once per animation
// frame by the page instead of the window's own loop. The page's first tap lets the sound start.
class WebApp {
public:
    // nullptr with error set (one line for the page) when the game can't start.
    static std::unique_ptr<WebApp> Start(Options options, std::string& error);
    ~WebApp();

    // One animation frame at nowMs (the page's clock), of at most longestStep seconds (a longer
    // gap is a stall, not time played). Returns false once the run has ended.
    bool AnimationFrame(double nowMs, double longestStep = 0.1);
    // Frames that drew something (a frame where nothing changed draws nothing).
    long FramesPresented() const;
    // Frames that had the player's input.
    long FramesWithInput() const;
    // Stores what is pending: the page is being left or hidden.
    void ToBackground();
    void ToForeground();
    // A press on the page's accessible button index of the screen it was told as version.
    bool PressAccessible(long version, long index) { return _access && _access->Press(version, index); }

    // ---- for the page's test object ------------------------------------------------
    // Animation frames step nothing while paused; Step runs frames of exactly 1/60 s. The
    // test's frames run as on storage that is never slow: none starts while a write of the
    // browser's storage is on its way, so a test plays as the desktop's headless run does.
    // Step returns the frames it ran (fewer than asked: the page waits for the storage, then
    // asks for the rest).
    void SetPaused(bool paused) { _paused = paused; }
    long Step(long frames);
    // A play script run in frames of 1/60 s, as a headless run does: StartScript, then
    // ContinueScript until it returns true (it returns false to wait for the storage, as Step
    // does); the lines it reported (bad lines, buttons not found) are in ScriptReports.
    void StartScript(const std::string& text);
    bool ContinueScript();
    const std::vector<std::string>& ScriptReports() const { return _scriptReports; }
    bool Tap(const std::string& name);
    std::string SceneJson();
    std::string StoreJson();
    // The recent frames' own work (input, game, drawing) in milliseconds, oldest first.
    std::vector<double> FrameWorkMs() const;
    long Frames() const;

private:
    class DrawingHeld;
    WebApp() = default;
    bool StepTimed(double dt);
    // ContinueScript's frames, drawn once they ran.
    bool RunScript();
    // The page's sound rests once the game has been quiet a while, and wakes at its next sound.
    void RestSoundWhenQuiet(double nowMs);
    // A screen the page measured anew (a resize, a rotation) is the game's from this frame on.
    void FollowPageScreen();

    Options _options;
    std::unique_ptr<WebServices> _services;
    platform::SystemClock _systemClock;
    std::unique_ptr<engine::Display> _display;
    std::unique_ptr<GameSession> _session;
    std::unique_ptr<AccessLayer> _access;
    std::unique_ptr<AnimationLayer> _animations;
    SoundRest _soundRest;
    std::unique_ptr<Script> _script;
    std::vector<std::string> _scriptReports;
    double _lastFrameMs = -1;
    bool _paused = false;
    bool _ended = false;
    std::vector<double> _frameWorkMs;  // a ring of the last frames' work
    size_t _nextWork = 0;
};
