#include "app/web/PageConsoleLog.h"

#include <emscripten.h>

#include <string>

#include "engine/Log.h"

namespace {

// 0 debug, 1 information, 2 warning, 3 error. Written to the console itself, not through the
// program's standard streams, whose lines the runtime may pass on as warnings whatever they say.
EM_JS(void, vortalux_console_line, (int level, const char* text), {
    var line = UTF8ToString(text);
    if (level >= 3) console.error(line);
    else if (level === 2) console.warn(line);
    else if (level === 1) console.info(line);
    else console.debug(line);
});

int ConsoleLevel(engine::LogLevel level) {
    switch (level) {
        case engine::LogLevel::Debug: return 0;
        case engine::LogLevel::Info: return 1;
        case engine::LogLevel::Warning: return 2;
        case engine::LogLevel::Error: return 3;
    }
    return 3;
}

}  // namespace

void LogToPageConsole() {
    engine::SetLogSink([](engine::LogLevel level, const std::string& line) {
        vortalux_console_line(ConsoleLevel(level), engine::FormatLogLine(level, line).c_str());
    });
}
