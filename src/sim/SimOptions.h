#pragma once
// The command line of vortalux-sim.
#include <cstdint>
#include <string>
#include <vector>

#include "game/machine/MathModel.h"

namespace sim {

struct Options {
    bool exact = false;
    bool json = false;
    bool help = false;
    bool version = false;
    uint64_t spins = 1000000;
    uint64_t seed = 1;
    int threads = 1;
    mathmodel::Settings settings;
};

struct ParseResult {
    Options options;
    std::string error;  // empty when the command line is good
};

ParseResult ParseOptions(const std::vector<std::string>& args);
const char* UsageText();

}  // namespace sim
