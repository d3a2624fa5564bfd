/*
 * Passes lines to the host's sink, or to stderr without one; LogOnce first drops texts already
 * seen.
 */
#include "platform/log/Log.h"

#include <cstdio>
#include <mutex>
#include <set>

namespace platform {
namespace {
LogSink& Sink() {
    static LogSink sink;
    return sink;
}
}  // namespace

void Log(const std::string& line) {
    if (auto& sink = Sink()) sink(line);
    else std::fprintf(stderr, "[vortalux] %s\n", line.c_str());
}

void SetLogSink(LogSink sink) { Sink() = std::move(sink); }

void LogOnce(const std::string& line) {
    static std::mutex mutex;
    static std::set<std::string> said;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!said.insert(line).second) return;
    }
    // Outside the lock, so a sink may itself call LogOnce without deadlocking.
    Log(line);
}

}  // namespace platform
