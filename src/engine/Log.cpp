#include "engine/Log.h"

#include <cstdio>
#include <mutex>
#include <set>

namespace engine {

namespace {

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

void Log(LogLevel level, const std::string& line) {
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
        std::lock_guard<std::mutex> lock(mutex);
        if (!said.insert(line).second) return;
    }
    Log(level, line);
}

void SetLogSink(LogSink sink) { Sink() = std::move(sink); }

}  // namespace engine
