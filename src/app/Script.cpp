/*
 * Plays a script of game commands between frames. Load reads the file and FromText splits it into
 * lines; BeforeFrame is then called before each frame and runs lines until one asks for frames to
 * pass. Its result says whether to play another frame. A faulty line is reported through the hooks
 * and skipped, and the script goes on.
 */
#include "app/Script.h"

#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string_view>

#include "engine/OutsideText.h"
#include "engine/SmallFileReader.h"

namespace {

// The carriage return is trimmed too, so files with Windows line ends work.
std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

}  // namespace

bool Script::Load(const std::string& path, Script& out, std::string& error) {
    // A regular file of bounded size: not a device that never ends, a pipe that may never
    // be written, or a folder.
    const engine::SmallFile file = engine::ReadSmallFile(path, MAX_BYTES);
    const std::string shown = engine::OutsideText(path);
    // out is replaced only when the file was read; otherwise error is set and out stays as it was.
    switch (file.status) {
        case engine::SmallFile::Status::Read:
            out = FromText(file.bytes);
            return true;
        case engine::SmallFile::Status::Missing:
            error = "cannot read script " + shown + ": " + std::strerror(ENOENT);
            return false;
        case engine::SmallFile::Status::NotRegular:
            error = "script " + shown + " is not a regular file";
            return false;
        case engine::SmallFile::Status::TooLarge:
            error = "script " + shown + " is larger than " + std::to_string(MAX_BYTES / (1024 * 1024)) + " MiB";
            return false;
        case engine::SmallFile::Status::Unreadable:
            // Leaves the switch for the message below, which takes its reason from the reader.
            break;
    }
    error = "cannot read script: " + file.why;
    return false;
}

Script Script::FromText(const std::string& text) {
    Script s;
    // Editors on some desktops start a UTF-8 file with a byte-order mark.
    constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
    // Left in place, the mark would stick to the first command and make it unknown.
    std::istringstream in(text.rfind(BYTE_ORDER_MARK, 0) == 0 ? text.substr(BYTE_ORDER_MARK.size()) : text);
    // Blank lines and comments are kept as well, so that an index plus one is the line number
    // shown in reports.
    std::string line;
    while (std::getline(in, line)) s._lines.push_back(line);
    return s;
}

// dt is the length of a frame in seconds and must be above zero, as wait divides by it. After
// "frames 3" this call and the next two return true, and the fourth goes on to the following line.
bool Script::BeforeFrame(double dt, const Hooks& hooks) {
    if (_quit) return false;
    // "wait 0" and "frames 0" leave _framesLeft at 0, so the next line runs in the same call.
    while (_framesLeft == 0 && _next < _lines.size()) {
        const size_t number = _next + 1;
        const std::string line = Trim(_lines[_next++]);
        if (line.empty() || line[0] == '#') continue;
        const size_t space = line.find_first_of(" \t");
        const std::string command = line.substr(0, space);
        const std::string arg = space == std::string::npos ? "" : Trim(line.substr(space));
        auto bad = [&](const std::string& why) {
            if (hooks.report) hooks.report("script line " + std::to_string(number) + ": " + why);
        };
        if (command == "wait") {
            char* end = nullptr;
            double seconds = std::strtod(arg.c_str(), &end);
            // The negated comparisons refuse NaN too, which would otherwise reach the conversion
            // to long.
            if (arg.empty() || *end != '\0' || !(seconds >= 0) || !(seconds <= MAX_WAIT_SECONDS)) {
                bad("wait needs seconds from 0 to " + std::to_string(int(MAX_WAIT_SECONDS)) + ", got " + engine::QuotedOutsideText(arg));
                continue;
            }
            // Rounds up to whole frames: 0.01 s at 1/60 s is 0.6 of a frame and waits one. The
            // small subtraction keeps a quotient that comes out a hair above 30 from becoming 31.
            _framesLeft = long(std::ceil(seconds / dt - 1e-9));
        } else if (command == "frames") {
            long n = 0;
            auto [p, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), n);
            if (arg.empty() || ec != std::errc() || p != arg.data() + arg.size() || n < 0 || n > MAX_FRAMES) {
                bad("frames needs a count from 0 to " + std::to_string(MAX_FRAMES) + ", got " + engine::QuotedOutsideText(arg));
                continue;
            }
            _framesLeft = n;
        } else if (command == "tap") {
            if (arg.empty()) {
                bad("tap needs an element name");
                continue;
            }
            const engine::Input::TapResult tapped = hooks.tap ? hooks.tap(arg) : engine::Input::TapResult{};
            if (tapped.kind == engine::Input::TapResult::Kind::NoButton) bad("no active button " + engine::QuotedOutsideText(arg));
            else if (tapped.kind == engine::Input::TapResult::Kind::Covered)
                bad(engine::QuotedOutsideText(arg) + " is covered by " +
                    (tapped.coveredBy.empty() ? std::string("something without a name") : "\"" + tapped.coveredBy + "\"") +
                    ": not pressed");
        } else if (command == "key" || command == "pad") {
            const auto& hook = command == "key" ? hooks.key : hooks.pad;
            if (arg.empty()) bad(command + " needs a name");
            else if (!hook || !hook(arg)) bad(command + " " + engine::QuotedOutsideText(arg) + " does nothing in the game");
            // A key can end the game, as Escape does with nothing open. _quit then stops the
            // remaining lines from running against a game that is over.
            if (hooks.ended && hooks.ended()) {
                _quit = true;
                return false;
            }
        } else if (command == "screenshot") {
            if (arg.empty()) bad("screenshot needs a file");
            else if (!hooks.screenshot || !hooks.screenshot(arg)) bad("could not write screenshot " + arg);
        } else if (command == "dump") {
            if (arg.empty()) bad("dump needs a file");
            else if (!hooks.dump || !hooks.dump(arg)) bad("could not write " + arg);
        } else if (command == "background" || command == "foreground") {
            // A hook that isn't set is passed over silently here, whereas for screenshot and dump
            // it is reported as a failure.
            if (!arg.empty()) bad(command + " takes no argument");
            else if (command == "background" && hooks.background) hooks.background();
            else if (command == "foreground" && hooks.foreground) hooks.foreground();
        } else if (command == "quit") {
            // Remembered, so later calls return false even with lines left.
            _quit = true;
            return false;
        } else {
            bad("unknown command " + engine::QuotedOutsideText(command));
        }
    }
    if (_framesLeft > 0) {
        // Counts the frame about to be played, including the first one after the command that
        // asked for it.
        --_framesLeft;
        return true;
    }
    return false;  // the last line has run
}
