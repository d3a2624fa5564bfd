// The controller's side of the ads: consent and the ad service at creation, the video ads
// at start-up, and the full-screen ad the popups ask for when they close.
#include "game/Game.h"
#include "game/Logger.h"

void Game::StartAdService() {
    _services.ads->RequestConsentInfoUpdate([](const std::string& error) {
        if (!error.empty()) Logger::Log("ad consent: " + error, "start-up");
    });
}

void Game::InitVideoAds() { _services.videoAds->Initialize("", true, {}); }

void Game::ShowInterstitial(std::function<void()> callback) {
    // Not built yet: no full-screen ad can be shown, so the caller goes on at once.
    Logger::Log("interstitial: not built yet", "ShowInterstitial");
    if (callback) callback();
}

bool Game::IsPrivacyOptionRequired() const {
    return _services.ads->Present() &&
           _services.ads->PrivacyOptionsRequirementStatus() == platform::AdService::PrivacyOptionsStatus::Required;
}

void Game::ShowPrivacyOptionsForm() {
    _services.ads->ShowPrivacyOptionsForm([](const std::string& error) {
        if (!error.empty()) Logger::Log("Error showing privacy options form with error: " + error);
    });
}
