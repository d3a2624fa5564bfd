#pragma once
#include <string>

#include "engine/Log.h"

// What the game tells the player's or the keeper's help in every build, a release build and
// the browser's too: a stored value it had to replace, a service's answer it could not use, a
// wait the player felt. Logger is the developer's trace beside it, gone from release builds.
struct Diagnostics {
    static void Warn(const std::string& message, const std::string& context) {
        engine::Log(engine::LogLevel::Warning, context + ": " + message);
    }
    static void Info(const std::string& message, const std::string& context) {
        engine::Log(engine::LogLevel::Info, context + ": " + message);
    }
};
