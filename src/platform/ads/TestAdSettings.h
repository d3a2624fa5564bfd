#pragma once
#include <optional>
#include <string>

#include "platform/ads/AdService.h"

namespace platform {

// Settings of the built-in test ad network, from the command line's --ads KEY=VALUE,…
struct TestAdSettings {
    // What the consent service answers this run.
    enum class Consent {
        Required,     // the form is shown until it has been answered once
        NotRequired,  // no form; ads may be requested
        InfoError,    // updating the consent information fails
        FormError,    // the consent form (and the privacy options form) cannot be shown
        Denied,       // no form, and ads may not be requested
    };

    double fillRate = 1.0;                // share of loads that bring an ad, 0…1
    std::optional<double> loadDelay = 1;  // seconds of game time; none: loads never complete
    double adLength = 5;                  // seconds a full-screen ad counts down
    Consent consent = Consent::Required;
    AdService::PrivacyOptionsRequirementStatus privacyOptions = AdService::PrivacyOptionsRequirementStatus::Required;
    bool videoInitFails = false;

    // Parses "KEY=VALUE,…"; on a bad key or value, none and a one-line error.
    static std::optional<TestAdSettings> Parse(const std::string& text, std::string& error);
    bool operator==(const TestAdSettings&) const = default;
};

}  // namespace platform
