/*
 * Turns one comma-separated string of KEY=VALUE items into a settings object that starts from the
 * struct's defaults, so a key that is not given keeps its default. Items are applied from left to
 * right, and a repeated key keeps its last value. The first bad item ends parsing with a message
 * in error, and the settings gathered so far are dropped.
 */
#include "platform/ads/TestAdSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/OutsideText.h"

namespace platform {
namespace {

// Reads a whole string as a number from 0 to max, both included; fill uses it for a percentage
// too. strtod stops at the first character it cannot use, so the check of end refuses "5s", and
// isfinite refuses "nan", which would pass both range comparisons.
std::optional<double> Seconds(const std::string& v, double max) {
    if (v.empty()) return std::nullopt;
    char* end = nullptr;
    const double s = std::strtod(v.c_str(), &end);
    if (*end != '\0' || !std::isfinite(s) || s < 0 || s > max) return std::nullopt;
    return s;
}

}  // namespace

std::optional<TestAdSettings> TestAdSettings::Parse(const std::string& text, std::string& error) {
    TestAdSettings s;
    size_t start = 0;
    // The <= gives the text after the last comma a turn even when it is empty, so "" and
    // "fill=50," are refused.
    while (start <= text.size()) {
        const size_t comma = std::min(text.find(',', start), text.size());
        const std::string item = text.substr(start, comma - start);
        start = comma + 1;
        const size_t eq = item.find('=');
        if (eq == std::string::npos) {
            error = "--ads: " + engine::QuotedOutsideText(item) + " is not KEY=VALUE (see --help)";
            return std::nullopt;
        }
        const std::string key = item.substr(0, eq), v = item.substr(eq + 1);
        auto bad = [&](const char* wanted) {
            error = "--ads " + key + " needs " + wanted + ", got " + engine::QuotedOutsideText(v);
            return std::nullopt;
        };
        if (key == "fill") {
            auto percent = Seconds(v, 100);
            if (!percent) return bad("a percentage 0-100");
            // fill=25 is stored as 0.25.
            s.fillRate = *percent / 100.0;
        } else if (key == "delay") {
            if (v == "never") {
                s.loadDelay.reset();
            } else {
                s.loadDelay = Seconds(v, 600);
                // An empty loadDelay means never, so a failed parse must return here or
                // "delay=abc" would act as "delay=never".
                if (!s.loadDelay) return bad("seconds 0-600 or never");
            }
        } else if (key == "length") {
            auto length = Seconds(v, 600);
            if (!length) return bad("seconds 0-600");
            s.adLength = *length;
        } else if (key == "consent") {
            if (v == "required") s.consent = Consent::Required;
            else if (v == "not-required") s.consent = Consent::NotRequired;
            else if (v == "info-error") s.consent = Consent::InfoError;
            else if (v == "form-error") s.consent = Consent::FormError;
            else if (v == "denied") s.consent = Consent::Denied;
            else return bad("required, not-required, info-error, form-error or denied");
        } else if (key == "privacy") {
            using P = AdService::PrivacyOptionsRequirementStatus;
            if (v == "required") s.privacyOptions = P::Required;
            else if (v == "not-required") s.privacyOptions = P::NotRequired;
            else if (v == "unknown") s.privacyOptions = P::Unknown;
            else return bad("required, not-required or unknown");
        } else if (key == "video") {
            if (v == "ok") s.videoInitFails = false;
            else if (v == "init-error") s.videoInitFails = true;
            else return bad("ok or init-error");
        } else {
            error = "--ads: unknown key " + engine::QuotedOutsideText(key) + " (see --help)";
            return std::nullopt;
        }
    }
    return s;
}

}  // namespace platform
