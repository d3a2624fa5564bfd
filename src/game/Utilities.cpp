#include "game/Utilities.h"

#include "platform/device/Device.h"

#include <cctype>
#include <charconv>
#include <strings.h>

std::optional<bool> Utilities::ParseBool(const std::string& text) {
    if (strcasecmp(text.c_str(), "true") == 0) return true;
    if (strcasecmp(text.c_str(), "false") == 0) return false;
    return std::nullopt;
}

std::optional<std::array<int, 3>> Utilities::ParseReel(const std::string& text, int limit) {
    std::array<int, 3> stops{};
    const char* p = text.data();
    const char* end = p + text.size();
    for (int i = 0; i < 3; ++i) {
        auto [next, ec] = std::from_chars(p, end, stops[size_t(i)]);
        if (ec != std::errc() || stops[size_t(i)] < 0 || stops[size_t(i)] >= limit) return std::nullopt;
        p = next;
        if (i < 2) {
            if (p == end || *p != '|') return std::nullopt;
            ++p;
        }
    }
    if (p != end) return std::nullopt;
    return stops;
}

std::string Utilities::ReelText(const std::array<int, 3>& stops) {
    return std::to_string(stops[0]) + "|" + std::to_string(stops[1]) + "|" + std::to_string(stops[2]);
}

std::string Utilities::GroupDigits(int64_t value, char separator) {
    const uint64_t magnitude = value < 0 ? uint64_t(-(value + 1)) + 1 : uint64_t(value);
    const std::string digits = std::to_string(magnitude);
    std::string out;
    int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        out += digits[size_t(i)];
        int rest = n - 1 - i;
        if (rest > 0 && rest % 3 == 0) out += separator;
    }
    return value < 0 ? "-" + out : out;
}

void Utilities::OpenNotificationSettings() {
    if (_device) _device->OpenNotificationSettings();
}
