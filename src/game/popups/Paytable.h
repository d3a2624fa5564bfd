#pragma once
#include <array>
#include <cstdint>
#include <string>

// The pay table: every winning combination with its pay at the current bet, the wild and
// scatter rules, the twenty paylines, the machine's long-run return and the player's own
// figures. Every number on it comes from the machine's own rules: the pays from its line
// evaluation (Machine::EvaluateLine), the return from the math tool's exact computation
// (mathmodel::LongRunReturn).
namespace paytable {

// One winning combination as the pay table shows it: a line of three symbols that the
// machine's evaluation classifies as that win type.
struct Combination {
    int winType;
    std::array<int, 3> symbols;  // on reels 0, 1, 2
    const char* name;
};

// Win types 1 … 12, in order.
extern const std::array<Combination, 12> kCombinations;

// "Over the long run this machine returns 77.0 % of the credits played at 1 × 20 lines."
std::string ReturnSentence(double share, int bet, int lines);
// "In WILD MODE, with fewer wilds drawn again, it returns 95.1 % at 1 × 20 lines. It runs 7 to
// 11 spins, started by …": the figure of the machine's second mode and when it plays it.
std::string WildModeSentence(double share, int bet, int lines);

// Element names of the popup, for the tests and scripts that read it.
inline constexpr const char* OVERLAY = "Paytable";
inline constexpr const char* PANEL = "Paytable Panel";
inline constexpr const char* CLOSE = "Paytable Close";
inline constexpr const char* AREA = "Paytable Area";

}  // namespace paytable
