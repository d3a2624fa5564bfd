/*
 * Passes each line to the installed sink, or to stderr when none is set; setting an empty sink
 * restores stderr.
 */
#include "engine/Log.h"

#include <cstdio>

namespace engine {

namespace {
LogSink& Sink() {
    static LogSink sink;
    return sink;
}
}  // namespace

void LogLine(const std::string& line) {
    if (Sink()) {
        Sink()(line);
        return;
    }
    std::fprintf(stderr, "[vortalux] %s\n", line.c_str());
}

void SetLogSink(LogSink sink) { Sink() = std::move(sink); }

}  // namespace engine
