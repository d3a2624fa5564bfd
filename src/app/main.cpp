/*
 * Parses the arguments and answers an error (exit 2), help or version (exit 0) in that order
 * before App is built, so only a real run reaches App, whose std::exception becomes a stderr line
 * and exit 1.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/Options.h"
#include "game/Game.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    ParseResult parsed = ParseOptions(args);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "vortalux: %s\n", parsed.error.c_str());
        return 2;
    }
    if (parsed.options.help) {
        std::fputs(UsageText(), stdout);
        return 0;
    }
    if (parsed.options.version) {
        std::printf("%s %s\n", Game::PROJECT_NAME, Game::PROJECT_VERSION);
        return 0;
    }
    try {
        App app(std::move(parsed.options));
        return app.Run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vortalux: %s\n", e.what());
        return 1;
    }
}
