#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/Element.h"
#include "game/services/LifeToken.h"
#include "platform/ads/AdService.h"
#include "platform/ads/VideoAdService.h"

class Game;

// The rewarded-video source of the free-credits popup, attached to its watch-video button
// and destroyed with it: loads from both ad services and shows whichever is ready, the
// primary one first, telling its caller whether the reward was earned.
class RewardedAdsScript : public engine::Component {
public:
    explicit RewardedAdsScript(Game& game);
    // A video can be shown.
    bool IsLoaded() const;
    // Starts loading from both ad services.
    void LoadAd();
    // Starts loading a rewarded ad from the primary ad service.
    void RequestAndLoadRewardedAd();
    // Shows a ready video; callback(true) when the reward was earned, callback(false) when
    // nothing could be shown (at once), the show failed, or the video was not watched to
    // the end. A primary-service ad closed before its reward calls back nothing.
    void ShowAd(std::function<void(bool)> callback);

    // The video ad service's listener callbacks.
    void OnAdLoaded(const std::string& placement);
    void OnAdFailedToLoad(const std::string& placement, int error, const std::string& message);
    void OnShowComplete(const std::string& placement, platform::VideoAdService::ShowCompletionState state);
    void OnShowFailure(const std::string& placement, int error, const std::string& message);

private:
    void Answer(bool complete);
    void LoadVideoPlacement();

    platform::AdService& _ads;
    platform::VideoAdService& _videoAds;
    std::shared_ptr<platform::RewardedAd> _rewardedAd;
    std::string _rewardedAdUnitId;
    std::string _androidAdUnitId = "rewardedVideo", _iOsAdUnitId = "rewardedVideo";
    std::string _adUnitId;
    bool _isLoaded = false;
    std::function<void(bool)> _callback;
    bool _isShowing = false;  // a video is on screen and its end not yet told
    LifeToken _life;
};
