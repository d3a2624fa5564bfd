#pragma once
// The figures of vortalux-sim as a readable table or as one JSON object.
#include <string>

#include "game/machine/MathModel.h"

namespace sim {

std::string FormatJson(const mathmodel::Figures& figures, double seconds);
std::string FormatTable(const mathmodel::Figures& figures, double seconds);

}  // namespace sim
