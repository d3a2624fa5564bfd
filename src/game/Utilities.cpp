/*
 * Converts between the game's values and their text, and finds the language code from the
 * environment. The parsers return nullopt for malformed text rather than a partly read value, and
 * ReelStopsText writes the form that ParseReelStops reads. Language only picks the locale name;
 * LanguageCode does the reading, so it can be used on a given name without touching the
 * environment.
 */
#include "game/Utilities.h"

#include "platform/device/Device.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <strings.h>

std::optional<bool> Utilities::ParseBool(const std::string& text) {
    if (strcasecmp(text.c_str(), "true") == 0) return true;
    if (strcasecmp(text.c_str(), "false") == 0) return false;
    return std::nullopt;
}

std::optional<std::array<int, 3>> Utilities::ParseReelStops(const std::string& text, int limit) {
    std::array<int, 3> stops{};
    const char* p = text.data();
    const char* end = p + text.size();
    for (int i = 0; i < 3; ++i) {
        auto [next, ec] = std::from_chars(p, end, stops[size_t(i)]);
        // from_chars takes a minus sign, hence the test below zero; it refuses leading spaces, a
        // plus sign and numbers too large for int.
        if (ec != std::errc() || stops[size_t(i)] < 0 || stops[size_t(i)] >= limit) return std::nullopt;
        p = next;
        if (i < 2) {
            if (p == end || *p != '|') return std::nullopt;
            ++p;
        }
    }
    // Anything after the third number spoils the whole text: "3|12|7" passes with a limit of 20,
    // "3|12|7|" doesn't.
    if (p != end) return std::nullopt;
    return stops;
}

std::string Utilities::ReelStopsText(const std::array<int, 3>& stops) {
    return std::to_string(stops[0]) + "|" + std::to_string(stops[1]) + "|" + std::to_string(stops[2]);
}

std::string Utilities::GroupDigits(int64_t value, char separator) {
    // Adding 1 before negating keeps the lowest int64_t from overflowing; the 1 is given back in
    // unsigned arithmetic.
    const uint64_t magnitude = value < 0 ? uint64_t(-(value + 1)) + 1 : uint64_t(value);
    const std::string digits = std::to_string(magnitude);
    std::string out;
    int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        out += digits[size_t(i)];
        int rest = n - 1 - i;
        // A separator follows when a multiple of three digits is left: in 12345 that is after the
        // 2, with rest = 3.
        if (rest > 0 && rest % 3 == 0) out += separator;
    }
    return value < 0 ? "-" + out : out;
}

void Utilities::OpenNotificationSettings(platform::Device& device) { device.OpenNotificationSettings(); }

std::string Utilities::LanguageCode(const std::string& locale) {
    // "ll[_CC][.charset][@modifier]", also with '-' ("zh-Hant-TW").
    std::string name = locale.substr(0, locale.find_first_of(".@"));
    for (char& c : name)
        if (c == '-') c = '_';
    const std::string language = name.substr(0, name.find('_'));
    std::string lower;
    for (char c : language) lower += char(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "zh") {
        // Keeps the leading underscore: "zh-Hant-TW" has become "zh_Hant_TW" and leaves
        // "_Hant_TW". These tests, unlike the language's, heed case.
        const std::string rest = name.size() > 2 ? name.substr(2) : "";
        const bool traditional = rest.find("_TW") != std::string::npos || rest.find("_HK") != std::string::npos ||
                                 rest.find("_Hant") != std::string::npos;
        return traditional ? "tw" : "zh";
    }
    static const char* const kCodes[] = {"ar", "fr", "de", "id", "it", "ja", "ko", "pt", "ru", "es", "th", "tr", "vi"};
    for (const char* code : kCodes)
        if (lower == code) return code;
    return "en";
}

std::string Utilities::Language() {
    for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (!value || !*value) continue;
        std::string locale = value;
        locale = locale.substr(0, locale.find(':'));  // LANGUAGE is a list: its first entry
        // A list that starts with a colon has an empty first entry, so the next variable is tried.
        if (locale.empty()) continue;
        return LanguageCode(locale);
    }
    return "en";
}
