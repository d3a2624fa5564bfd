#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

// Small text conversions shared by the game.
namespace platform { class Device; }

class Utilities {
public:
    // "True"/"False" in any case; nullopt for anything else.
    static std::optional<bool> ParseBool(const std::string& text);
    static const char* BoolText(bool value) { return value ? "True" : "False"; }
    // Three decimal integers joined by "|", each in [0, limit).
    static std::optional<std::array<int, 3>> ParseReelStops(const std::string& text, int limit);
    static std::string ReelStopsText(const std::array<int, 3>& stops);
    // Decimal with digit groups of three ("N0"), e.g. 12345 → "12,345".
    static std::string GroupDigits(int64_t value, char separator = ',');
    // Opens the system's notification settings of the game, through the device the game was
    // handed with its services.
    static void OpenNotificationSettings(platform::Device& device);
    // The two-letter code of the system language, from the process locale (LANGUAGE,
    // LC_ALL, LC_MESSAGES, LANG, the first one set); "en" for any other or none.
    static std::string Language();
    // The code of one locale name ("pt_BR.UTF-8", "zh_TW", "de"); "zh_TW", "zh_HK" and
    // traditional-script Chinese are "tw".
    static std::string LanguageCode(const std::string& locale);
};
