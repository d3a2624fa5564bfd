#pragma once
#include <functional>
#include <string>

namespace engine {

// The platform's debug log: one line per call, to stderr unless a sink is set.
using LogSink = std::function<void(const std::string&)>;
void LogLine(const std::string& line);
void SetLogSink(LogSink sink);

}  // namespace engine
