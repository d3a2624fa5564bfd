#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/services/LifeToken.h"
#include "platform/ads/AdService.h"

// The game's link to the primary ad SDK for the whole run: gathers consent, starts the SDK,
// keeps the banner along the bottom of the screen (reporting the first banner's height once)
// and one interstitial, and opens the privacy options form.
class GoogleMobileAdsScript {
public:
    explicit GoogleMobileAdsScript(platform::AdService& ads);

    // Gathers consent and, when ads may be requested, starts the SDK, the banner and the first
    // interstitial; callback(height) receives the first loaded banner's height in pixels.
    void InitAds(std::function<void(float)> callback);
    bool IsInterstitialLoaded() const;
    // Shows the interstitial; callback runs when it is over, or at once when none can show.
    void ShowInterstitial(std::function<void()> callback);
    bool IsPrivacyOptionRequired() const;
    void ShowPrivacyOptionsForm();

    // The steps of the start sequence and the banner's and interstitial's handlers.
    void OnConsentInfoUpdated(const std::optional<platform::AdError>& error);
    void InitializeAdMob();
    void RequestBanner();
    void RequestAndLoadInterstitialAd();
    void HandleAdLoaded();
    void HandleOnAdFailedToLoad(const platform::AdError& error);
    void HandleAdOpened();
    void HandleAdClosed();

    std::shared_ptr<platform::BannerView> bannerView;
    std::shared_ptr<platform::InterstitialAd> interstitialAd;
    std::vector<std::string> testDeviceIds;

private:
    void OnConsentFormDismissed(const std::optional<platform::AdError>& error);
    void OnInterstitialOver();

    platform::AdService& _ads;
    std::string _bannerAdUnitId, _interstitialAdUnitId;
    std::function<void()> _callback_interstitial;
    bool _isShowing = false;  // an interstitial is on screen and its end not yet told
    std::function<void(float)> _callback_init;
    LifeToken _life;
};
