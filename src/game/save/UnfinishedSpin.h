#pragma once
// A spin whose cost has been taken and whose outcome has been drawn, but which has not been
// settled yet. It is stored in the frame of the tap, together with the balance after the
// cost, and removed by the settlement's transaction: a game that stops while the reels turn
// finds it at the next start and settles it there, with the outcome drawn at the tap.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

struct UnfinishedSpin {
    int number = 0;                 // the settled-spin count this spin will make ("PlayCount")
    std::array<int, 3> stops{};     // where the reels stop
    int win = 0;                    // the spin's win, doubled where the rules double it
    int scatter = 0;                // 1 when three scatters show
    int64_t cost = 0;               // what was taken at the tap (0 for a free game)
    int freeLeft = 0, freeTotal = 0;  // the free-games state the spin was played in
    int freeWin = 0;                // the series' winnings with this spin's win

    // Decimal fields joined by "|": number|s0|s1|s2|win|scatter|cost|freeLeft|freeTotal|freeWin.
    std::string ToText() const;
    // nullopt when the text is not such a record with stops in [0, reelLength).
    static std::optional<UnfinishedSpin> Parse(const std::string& text, int reelLength);
};
