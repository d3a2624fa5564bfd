#pragma once
#include <functional>
#include <string>

#include "game/services/LifeToken.h"
#include "platform/ads/VideoAdService.h"

// The game's single link to the video ad SDK as such, for the whole run: initialises it at
// start-up with the game's id, and loads and shows the plain video placement that stands in
// for the full-screen ad when no interstitial is ready.
class VideoAdsScript {
public:
    explicit VideoAdsScript(platform::VideoAdService& videoAds);

    // Initialises the video SDK; callback runs when that completes.
    void InitializeAds(std::function<void()> callback);
    // Loads the placement, only once the SDK is initialised.
    void LoadAd();
    // Shows the placement; callback runs when the show ends, in any state, or fails.
    void ShowAd(std::function<void()> callback);
    bool IsLoaded() const { return _isLoaded; }
    bool IsInitialized() const { return _isInitialized; }

    // The listener's callbacks.
    void OnInitializationComplete();
    void OnInitializationFailed(int error, const std::string& message);
    void OnAdLoaded(const std::string& placement);
    void OnAdFailedToLoad(const std::string& placement, int error, const std::string& message);
    void OnShowComplete(const std::string& placement, platform::VideoAdService::ShowCompletionState state);
    void OnShowFailure(const std::string& placement, int error, const std::string& message);

private:
    void ChoosePlatformValues();

    platform::VideoAdService& _videoAds;
    std::string _androidGameId, _iOSGameId;
    bool _testMode;
    std::string _androidAdUnitId = "video", _iOsAdUnitId = "video";
    std::string _gameId, _adUnitId;
    bool _isInitialized = false;
    bool _isLoaded = false;
    std::function<void()> _callback;
    bool _isShowing = false;  // a show has started and its end not yet told
    std::function<void()> _callback_init;
    LifeToken _life;
};
