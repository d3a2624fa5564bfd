// vortalux-sim: the machine's math for the people who keep the game.
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "game/machine/MathModel.h"
#include "platform/BuildSettings.h"
#include "sim/Report.h"
#include "sim/SimOptions.h"

// Exit status 0 means the figures, help or version were printed, 2 a bad command line, and 1 an
// exception or output that couldn't be flushed. Errors go to standard error, so standard output
// can be piped as JSON.
int main(int argc, char** argv) {
    try {
        const std::vector<std::string> args(argv + 1, argv + argc);
        const sim::ParseResult parsed = sim::ParseOptions(args);
        if (!parsed.error.empty()) {
            std::fprintf(stderr, "vortalux-sim: %s (see --help)\n", parsed.error.c_str());
            return 2;
        }
        const sim::Options& o = parsed.options;
        if (o.help) {
            std::fputs(sim::UsageText(), stdout);
            return 0;
        }
        if (o.version) {
            std::printf("vortalux-sim %s\n", platform::build::VERSION);  // the build's project version
            return 0;
        }

        // The steady clock isn't moved by changes of the system time. Only the computation is
        // timed, not the formatting.
        const auto start = std::chrono::steady_clock::now();
        const mathmodel::Figures figures = o.exact ? mathmodel::ComputeExact(o.settings)
                                                   : mathmodel::Simulate(o.settings, o.spins, o.seed, o.threads);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        const std::string text = o.json ? sim::FormatJson(figures, seconds) : sim::FormatTable(figures, seconds);
        std::fputs(text.c_str(), stdout);
        // Buffered text may meet a full disk only when it is written out, so the flush decides the
        // status.
        return std::fflush(stdout) == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vortalux-sim: %s\n", e.what());
        return 1;
    }
}
