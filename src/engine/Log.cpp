/*
 * Folds each message to a single line and hands it to the installed sink, or to standard error
 * with a prefix when there is none. LogOnce filters repeats, then goes through Log like any other
 * message.
 */
#include "engine/Log.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <set>
#include <string_view>
#include <vector>

namespace engine {

namespace {

// Built on first use, so a message logged while other globals are still being constructed finds a
// valid, empty sink.
LogSink& Sink() {
    static LogSink sink;
    return sink;
}

}  // namespace

const char* LevelPrefix(LogLevel level) {
    switch (level) {
        case LogLevel::Warning: return "warning: ";
        case LogLevel::Error: return "error: ";
        case LogLevel::Debug:
        case LogLevel::Info: break;
    }
    return "";
}

std::string FormatLogLine(LogLevel level, const std::string& line) { return "[vortalux] " + (LevelPrefix(level) + line); }

std::string OneLine(const std::string& text) {
    if (text.find_first_of("\r\n") == std::string::npos) return text;
    std::vector<std::string_view> parts;
    const std::string_view all(text);
    for (size_t start = 0; start <= all.size();) {
        const size_t end = std::min(all.find_first_of("\r\n", start), all.size());
        // Skips empty pieces, which also makes "\r\n" count as one break. The views point into
        // text, which outlives them.
        if (end > start) parts.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    std::string joined;
    // Never "… (1 more line)" in place of the line itself.
    const size_t shown = parts.size() > ONE_LINE_PARTS + 2 ? ONE_LINE_PARTS : parts.size();
    for (size_t i = 0; i < shown; ++i) (joined += i ? "; " : "") += parts[i];
    // Six parts are all shown; seven give the first four, "(2 more lines)" and the last, since 7 -
    // 4 - 1 = 2.
    if (shown < parts.size()) {
        const size_t more = parts.size() - shown - 1;
        joined += "; \u2026 (" + std::to_string(more) + " more lines); ";
        joined += parts.back();
    }
    return joined;
}

void Log(LogLevel level, const std::string& text) {
    const std::string line = OneLine(text);
    if (auto& sink = Sink()) {
        sink(level, line);
        return;
    }
    std::fprintf(stderr, "%s\n", FormatLogLine(level, line).c_str());
}

void LogOnce(LogLevel level, const std::string& line) {
    static std::mutex mutex;
    static std::set<std::string> said;
    {
        // The lock covers only the set and is released before Log, so a sink that calls LogOnce
        // itself does not deadlock.
        std::lock_guard<std::mutex> lock(mutex);
        if (!said.insert(line).second) return;
    }
    Log(level, line);
}

void SetLogSink(LogSink sink) { Sink() = std::move(sink); }

}  // namespace engine
