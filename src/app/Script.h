#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/Input.h"

// A play script: one command a line, run between frames.
//   wait SECONDS | frames N | tap NAME | key KEY | pad BUTTON | screenshot FILE | dump FILE |
//   background | foreground | quit
// `tap` taps as a finger would, at the centre of the top-most active button of that name: a
// hidden button is not found and a covered one is not pressed. `key` presses a key of the
// window by its SDL name ("Escape", "Space"), `pad` a game controller's button ("a", "start").
// A UTF-8 byte-order mark before the first line is skipped, as are blank lines and lines
// starting with '#'. A bad line (also a tap that does not reach its button) is reported with
// its number and the run goes on.
class Script {
public:
    struct Hooks {
        std::function<engine::Input::TapResult(const std::string& name)> tap;
        std::function<bool(const std::string& file)> screenshot;
        std::function<bool(const std::string& file)> dump;
        std::function<void(const std::string& message)> report;
        std::function<void()> background;  // the app leaving the screen
        std::function<void()> foreground;  // and coming back
        std::function<bool(const std::string& key)> key;     // false: a key that stands for nothing
        std::function<bool(const std::string& button)> pad;  // likewise for a controller's button
        std::function<bool()> ended;  // a key or button has ended the run: no command follows
    };

    static constexpr size_t MAX_BYTES = 16 * 1024 * 1024;  // a script is a regular file of at most this
    static constexpr double MAX_WAIT_SECONDS = 86400;      // the longest wait: one day
    // The most frames a run or a `frames` line counts: a day of headless frames.
    static constexpr long MAX_FRAMES = long(MAX_WAIT_SECONDS) * 60;

    static bool Load(const std::string& path, Script& out, std::string& error);
    static Script FromText(const std::string& text);

    // Runs the commands due before the next frame of dt seconds. Returns false once
    // the script has ended (quit or its last line).
    bool BeforeFrame(double dt, const Hooks& hooks);
    bool Quit() const { return _quit; }
    bool Finished() const { return _next >= _lines.size() && _framesLeft == 0; }

private:
    std::vector<std::string> _lines;
    size_t _next = 0;
    long _framesLeft = 0;
    bool _quit = false;
};
