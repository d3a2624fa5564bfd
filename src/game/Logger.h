#pragma once
#include <string>

// The game's debug log. Forwards to the platform's log only in builds that define
// ENABLE_LOG; release builds log nothing through it.
class Logger {
public:
    static constexpr const char* ENABLE_LOGS = "ENABLE_LOG";
#ifdef ENABLE_LOG
    static constexpr bool isDebugBuild = true;
#else
    static constexpr bool isDebugBuild = false;
#endif
    static void Log(const std::string& message);
    static void Log(const std::string& message, const std::string& context);
};
