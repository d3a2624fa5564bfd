#include "game/services/RewardedAdsScript.h"

#include "game/Game.h"
#include "game/services/AdIds.h"
#include "game/services/VideoAdListeners.h"

using platform::AdError;
using platform::VideoAdService;

// _adUnitId is picked from two strings that get their defaults in the header. This works because
// they are declared before it, and members are initialised in declaration order.
RewardedAdsScript::RewardedAdsScript(Game& game)
    : _ads(*game.services().ads),
      _videoAds(*game.services().videoAds),
      _rewardedAdUnitId(ad_ids::RewardedAdUnitId()),
      _adUnitId(ad_ids::IS_IPHONE_PLAYER ? _iOsAdUnitId : _androidAdUnitId) {}

bool RewardedAdsScript::IsLoaded() const { return _isLoaded || (_rewardedAd && _rewardedAd->CanShowAd()); }

void RewardedAdsScript::LoadAd() {
    _adUnitId = ad_ids::IS_IPHONE_PLAYER ? _iOsAdUnitId : _androidAdUnitId;
    _isLoaded = false;
    // The video service's initialisation is VideoAdsScript's business at start-up, and the
    // primary service's is GoogleMobileAdsScript's: neither is looked at here.
    LoadVideoPlacement();
    RequestAndLoadRewardedAd();
}

void RewardedAdsScript::LoadVideoPlacement() {
    _videoAds.Load(_adUnitId, VideoLoadListener(*this, _life));
}

void RewardedAdsScript::RequestAndLoadRewardedAd() {
    _ads.LoadRewarded(_rewardedAdUnitId,
                      _life.Guard([this](std::shared_ptr<platform::RewardedAd> ad, const std::optional<AdError>& error) {
                          if (!ad || error) return;  // silent, no retry
                          // The ad held so far goes only when a different one takes its place; a
                          // failed load has already returned and leaves it usable.
                          if (_rewardedAd && _rewardedAd != ad) _rewardedAd->Destroy();
                          _rewardedAd = ad;
                          platform::FullScreenAdEvents events;
                          events.onOpened = [] {};
                          events.onClosed = _life.Guard([this] {
                              _isShowing = false;
                              RequestAndLoadRewardedAd();
                          });
                          events.onImpression = [] {};
                          events.onClicked = [] {};
                          // The flag falls before Answer, so the caller may call ShowAd again from
                          // its callback.
                          events.onFailed = _life.Guard([this](const AdError&) {
                              _isShowing = false;
                              Answer(false);
                              RequestAndLoadRewardedAd();
                          });
                          events.onPaid = [](long long, const std::string&) {};
                          ad->SetEvents(std::move(events));
                      }));
}

// Empties _callback before calling it: a caller that starts another show from inside keeps its new
// callback, and a later event of the same show finds nothing to call.
void RewardedAdsScript::Answer(bool complete) {
    auto callback = std::move(_callback);
    _callback = nullptr;
    if (callback) callback(complete);
}

void RewardedAdsScript::ShowAd(std::function<void(bool)> callback) {
    if (_isShowing) {
        // The video on screen keeps its caller, who may still earn the reward; this one
        // is told at once that nothing could be shown.
        if (callback) callback(false);
        return;
    }
    // A primary ad closed before its reward leaves its callback here; dropping it keeps a later
    // show from answering the old caller.
    _callback = nullptr;
    if (_rewardedAd && _rewardedAd->CanShowAd()) {
        _isShowing = true;
        _callback = std::move(callback);
        const auto ad = _rewardedAd;  // an event raised during Show may replace it
        ad->Show(_life.Guard([this](const platform::AdReward&) { Answer(true); }));
        return;
    }
    if (_isLoaded) {
        _isShowing = true;
        _callback = std::move(callback);
        _videoAds.Show(_adUnitId, VideoShowListener(*this, _life));
        return;
    }
    if (callback) callback(false);
}

void RewardedAdsScript::OnAdLoaded(const std::string& placement) {
    if (placement == _adUnitId) _isLoaded = true;
}

void RewardedAdsScript::OnAdFailedToLoad(const std::string&, int, const std::string&) { _isLoaded = false; }

void RewardedAdsScript::OnShowComplete(const std::string& placement, VideoAdService::ShowCompletionState state) {
    _isShowing = false;
    Answer(placement == _adUnitId && state == VideoAdService::ShowCompletionState::Completed);
    if (placement != _adUnitId) return;
    // The video shown is used up however it ended (watched, skipped): the next one is loaded,
    // and until it is, a press says that none is ready.
    _isLoaded = false;
    LoadVideoPlacement();
}

void RewardedAdsScript::OnShowFailure(const std::string&, int, const std::string&) {
    _isShowing = false;
    Answer(false);
    LoadVideoPlacement();
}
