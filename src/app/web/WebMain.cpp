// The browser's program. The page (web/vortalux-page.js) turns the URL's parameters into the
// command line, loads the files with a progress bar and shows its own page when the game
// can't start; this file runs the game on the page's animation frames and offers the page's
// test object (on only when the URL asks for it) its few entry points.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/web/LoopPace.h"
#include "app/web/PageArguments.h"
#include "app/web/PageConsoleLog.h"
#include "app/web/WebApp.h"
#include "app/web/WebOptions.h"
#include "engine/Json.h"
#include "engine/Log.h"
#include "platform/device/WebPageLife.h"
#include "engine/Log.h"
#include "platform/store/WebItemStorage.h"
#include "platform/store/WebSaveLock.h"

namespace {

std::unique_ptr<WebApp> g_app;
bool g_testing = false;
std::string g_answer;  // the last text handed to the page; valid until the next call
bool g_firstFrameTold = false;
Options g_options;  // the checked parameters, until the game starts with them

// How often the page steps the game (src/app/web/LoopPace.h), told to the browser's loop.
struct PageLoop {
    LoopPace pace;
    long presentedSeen = 0, inputSeen = 0;
    int timerMs = 0;  // 0: on animation frames

    void Apply() {
        const int wanted = pace.TimerMs();
        if (wanted == timerMs) return;
        timerMs = wanted;
        if (wanted > 0) emscripten_set_main_loop_timing(EM_TIMING_SETTIMEOUT, wanted);
        else emscripten_set_main_loop_timing(EM_TIMING_RAF, 1);
    }
};
PageLoop g_pace;

void Fail(const std::string& text) {
    const std::string line = PageLine(text);
    std::fprintf(stderr, "vortalux: %s\n", line.c_str());
    EM_ASM({ if (Module.onGameError) Module.onGameError(UTF8ToString($0)); }, line.c_str());
}

const char* Answer(std::string text) {
    g_answer = std::move(text);
    return g_answer.c_str();
}

std::string JsonArray(const std::vector<std::string>& lines) {
    std::string out = "[";
    for (size_t i = 0; i < lines.size(); ++i) out += (i ? "," : "") + engine::JsonString(lines[i]);
    return out + "]";
}

// Starts the game once this tab holds the saved game's lock and has read the browser's
// storage; a tab refused the lock only says so.
void StartWhenLocked() {
    switch (platform::WebSaveLock::Current()) {
        case platform::WebSaveLock::State::Pending:
            return;
        case platform::WebSaveLock::State::Refused:
            emscripten_cancel_main_loop();
            platform::WebSaveLock::ShowRefusedPage();
            EM_ASM({ if (Module.onGameRefused) Module.onGameRefused(); });
            return;
        case platform::WebSaveLock::State::Held:
            break;
    }
    // Everything kept in the browser's storage is read before the game is made.
    platform::WebItemStorage::Open();
    if (platform::WebItemStorage::Opened() == platform::WebItemStorage::OpenState::Pending) return;
    std::string error;
    try {
        g_app = WebApp::Start(std::move(g_options), error);
    } catch (const std::exception& e) {
        error = e.what();
    }
    if (!g_app) {
        emscripten_cancel_main_loop();
        Fail(error.empty() ? "the game could not start" : error);
        return;
    }
    // Under test the frames wait for the test object: a script then starts from the same
    // first frame as a headless run's.
    if (g_testing) g_app->SetPaused(true);
    // Hidden or shown is the app's background and foreground; a page being left is a
    // background with everything stored, inside the browser's event.
    platform::WebPageLife::Watch([](bool hidden) {
        if (!g_app) return;
        if (hidden) g_app->ToBackground();
        else g_app->ToForeground();
        g_pace.pace.SetHidden(hidden);
        g_pace.Apply();
    });
    EM_ASM({ if (Module.onGameStarted) Module.onGameStarted(); });
}

void OnAnimationFrame(void*) {
    if (!g_app) {
        StartWhenLocked();
        return;
    }
    try {
        // A step on a timer may come a little late; a longer gap than these is a stall.
        const double longest = g_pace.pace.Hidden() ? 1.0 : g_pace.timerMs > 0 ? 0.25 : 0.1;
        const bool more = g_app->AnimationFrame(emscripten_get_now(), longest);
        const long presented = g_app->FramesPresented(), input = g_app->FramesWithInput();
        g_pace.pace.Frame(presented != g_pace.presentedSeen, input != g_pace.inputSeen);
        g_pace.presentedSeen = presented;
        g_pace.inputSeen = input;
        g_pace.Apply();
        if (!g_firstFrameTold && g_app->Frames() > 0) {
            g_firstFrameTold = true;
            EM_ASM({ if (Module.onFirstFrame) Module.onFirstFrame(); });
        }
        if (!more) {
            emscripten_cancel_main_loop();
            EM_ASM({ if (Module.onGameEnded) Module.onGameEnded(); });
        }
    } catch (const std::exception& e) {
        engine::Log(engine::LogLevel::Info, std::string("frame: ") + e.what());
    }
}

}  // namespace

int main() {
    LogToPageConsole();
    g_testing = EM_ASM_INT({ return Module.vortaluxTest ? 1 : 0; }) != 0;
    // The canvas keeps its frame between frames, so that a frame draws only what changed on it
    // (the glow on the free-credit button, not the whole screen).
    EM_ASM({
        const canvas = Module.canvas;
        if (!canvas || canvas.vortaluxKeepsFrame) return;
        const getContext = canvas.getContext.bind(canvas);
        canvas.getContext = (type, attributes) => getContext(type, type === "webgl" || type === "webgl2"
            ? Object.assign({}, attributes, {preserveDrawingBuffer: true}) : attributes);
        canvas.vortaluxKeepsFrame = true;
    });
    const std::optional<std::vector<std::string>> args = PageArguments();
    if (!args) {
        Fail("the page handed the game no arguments");
        return 2;
    }
    WebOptionsResult parsed = ParseWebOptions(*args, g_testing);
    if (!parsed.error.empty()) {
        Fail(parsed.error);
        return 2;
    }
    g_options = std::move(parsed.options);
    // One game per saved game: nothing is read or written before this tab holds the lock.
    platform::WebSaveLock::Request();
    emscripten_set_main_loop_arg(OnAnimationFrame, nullptr, 0, 0);
    return 0;
}

// ---- entry points of the page (its visibility comes through WebPageLife) -------------
extern "C" {

// A press on one of the accessible layer's buttons (web/vortalux-access.js): 1 when it was a
// button of the screen the page was last told.
EMSCRIPTEN_KEEPALIVE int vortalux_access_press(double version, double index) {
    // Whole numbers the page was handed, nothing else.
    if (!g_app || !(version >= 0 && version < 1e15) || !(index >= 0 && index < 1e6)) return 0;
    try {
        return g_app->PressAccessible(long(version), long(index)) ? 1 : 0;
    } catch (const std::exception& e) {
        engine::Log(engine::LogLevel::Warning, std::string("accessible press: ") + e.what());
        return 0;
    }
}

// ---- the test object's (each does nothing unless the page was opened with test=1) ------
EMSCRIPTEN_KEEPALIVE const char* vortalux_test_scene() {
    return Answer(g_testing && g_app ? g_app->SceneJson() : "null");
}
EMSCRIPTEN_KEEPALIVE const char* vortalux_test_store() {
    return Answer(g_testing && g_app ? g_app->StoreJson() : "null");
}
// A script starts, then runs on at each call until it has ended: "null" until then (the page
// waits for the browser's storage between calls), then the lines it reported.
EMSCRIPTEN_KEEPALIVE void vortalux_test_script_start(const char* text) {
    if (g_testing && g_app) g_app->StartScript(text);
}
EMSCRIPTEN_KEEPALIVE const char* vortalux_test_script_continue() {
    if (!g_testing || !g_app) return Answer("[]");
    return Answer(g_app->ContinueScript() ? JsonArray(g_app->ScriptReports()) : "null");
}
EMSCRIPTEN_KEEPALIVE int vortalux_test_tap(const char* name) {
    return g_testing && g_app && g_app->Tap(name) ? 1 : 0;
}
// The frames run, fewer than asked while a write of the browser's storage is on its way.
EMSCRIPTEN_KEEPALIVE int vortalux_test_step(int frames) {
    return g_testing && g_app ? int(g_app->Step(frames)) : frames;
}
EMSCRIPTEN_KEEPALIVE void vortalux_test_pause(int paused) {
    if (g_testing && g_app) g_app->SetPaused(paused != 0);
}
EMSCRIPTEN_KEEPALIVE const char* vortalux_test_frames() {
    if (!g_testing || !g_app) return Answer("null");
    std::string out = "{\"frames\":" + std::to_string(g_app->Frames()) +
                      ",\"presented\":" + std::to_string(g_app->FramesPresented()) + ",\"workMs\":[";
    const std::vector<double> work = g_app->FrameWorkMs();
    for (size_t i = 0; i < work.size(); ++i) out += (i ? "," : "") + std::to_string(work[i]);
    return Answer(out + "]}");
}

}  // extern "C"
