#pragma once
#include <functional>
#include <string>

namespace platform {

// The services' debug log: one line per call. The host points it at the engine's log;
// without a sink, lines go to stderr.
using LogSink = std::function<void(const std::string&)>;
void Log(const std::string& line);
void SetLogSink(LogSink sink);

// Logs a line only the first time it is asked for (per distinct text): what a do-nothing
// service says when it is first used.
void LogOnce(const std::string& line);

}  // namespace platform
