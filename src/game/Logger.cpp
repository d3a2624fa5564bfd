/*
 * Both overloads end in engine::Log at Debug level; elsewhere that call is discarded, though
 * callers still build their strings.
 */
#include "game/Logger.h"

#include "engine/Log.h"

void Logger::Log(const std::string& message) {
    if constexpr (isDebugBuild) engine::Log(engine::LogLevel::Debug, message);
}

void Logger::Log(const std::string& message, const std::string& context) {
    if constexpr (isDebugBuild) engine::Log(engine::LogLevel::Debug, context + ": " + message);
}
