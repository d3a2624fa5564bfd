/*
 * Turns a drawn but unsettled spin into one line of text and back. Parse first splits the text
 * into exactly ten numbers, then checks their ranges while filling the record, so a caller gets a
 * whole spin or nullopt, never a half-filled one. ToText and Parse must keep the same field order.
 */
#include "game/save/UnfinishedSpin.h"

#include <charconv>
#include <vector>

namespace {

constexpr size_t FIELD_COUNT = 10;

}  // namespace

std::string UnfinishedSpin::ToText() const {
    std::string text = std::to_string(number);
    for (int s : stops) text += "|" + std::to_string(s);
    for (int64_t v : {int64_t(win), int64_t(scatter), cost, int64_t(freeLeft), int64_t(freeTotal), int64_t(freeWin)})
        text += "|" + std::to_string(v);
    return text;
}

std::optional<UnfinishedSpin> UnfinishedSpin::Parse(const std::string& text, int reelLength) {
    std::vector<int64_t> fields;
    const char* p = text.data();
    const char* end = p + text.size();
    while (fields.size() < FIELD_COUNT) {
        int64_t value = 0;
        auto [next, ec] = std::from_chars(p, end, value);
        // An empty field, a leading space or plus sign, and a number too big for int64_t all fail
        // here.
        if (ec != std::errc()) return std::nullopt;
        fields.push_back(value);
        p = next;
        if (fields.size() < FIELD_COUNT) {
            if (p == end || *p != '|') return std::nullopt;
            ++p;
        }
    }
    if (p != end) return std::nullopt;
    auto isInt = [](int64_t v) { return v >= 0 && v <= INT32_MAX; };
    // Index 6 is the cost, the one 64-bit field, so it may exceed INT32_MAX; the others must fit
    // the int casts below.
    for (size_t i = 0; i < FIELD_COUNT; ++i)
        if (!isInt(fields[i]) && i != 6) return std::nullopt;
    if (fields[6] < 0) return std::nullopt;
    UnfinishedSpin spin;
    spin.number = int(fields[0]);
    for (size_t r = 0; r < 3; ++r) {
        if (fields[1 + r] >= reelLength) return std::nullopt;
        spin.stops[r] = int(fields[1 + r]);
    }
    spin.win = int(fields[4]);
    spin.scatter = int(fields[5]);
    spin.cost = fields[6];
    spin.freeLeft = int(fields[7]);
    spin.freeTotal = int(fields[8]);
    spin.freeWin = int(fields[9]);
    if (spin.scatter > 1 || spin.freeLeft > spin.freeTotal) return std::nullopt;
    return spin;
}
