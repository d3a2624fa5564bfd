#pragma once
#include <cstddef>
#include <functional>
#include <string>

namespace engine {

// The game's one log, for every layer: the engine, the platform's services, the game (through
// its Logger) and the front ends. Each line has a level; each front end sets the sink once (the
// desktop: standard error, and for a window its log file; the browser: the page's console).
// Without a sink a line goes to standard error. Any thread may log.
enum class LogLevel {
    Debug,    // the game's own trace (Logger), in builds with ENABLE_LOG only
    Info,     // what a part of the game did or found
    Warning,  // a failure the game plays on through
    Error,    // something the run cannot do at all
};

using LogSink = std::function<void(LogLevel level, const std::string& line)>;
// A line is one line: any line breaks in it are folded (OneLine) before it is written.
void Log(LogLevel level, const std::string& line);
// Logs a line only the first time its text is asked for: what a do-nothing service says when
// it is first used.
void LogOnce(LogLevel level, const std::string& line);
// text as one line: its lines (a damaged file's integrity check says one problem a line)
// joined by "; ", empty ones dropped; past ONE_LINE_PARTS of them, those between the first
// ones and the last (where the text around the many lines goes on) are counted instead:
// "a; b; c; d; … (12 more lines); last".
inline constexpr size_t ONE_LINE_PARTS = 4;
std::string OneLine(const std::string& text);
// nullptr: standard error again.
void SetLogSink(LogSink sink);
// A line as the standard sinks write it: "[vortalux] text", a warning or an error saying so
// ("[vortalux] warning: text"); LevelPrefix is that saying ("", "warning: ", "error: ").
std::string FormatLogLine(LogLevel level, const std::string& line);
const char* LevelPrefix(LogLevel level);

}  // namespace engine
