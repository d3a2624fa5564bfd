/*
 * Runs the plain video placement from initialisation through loading to showing, and lets the
 * caller of ShowAd go on however the show ends. InitializeAds must complete before LoadAd has any
 * effect. OnShowComplete then asks for the next video itself, so one LoadAd is enough to start the
 * cycle.
 */
#include "game/services/VideoAdsScript.h"

#include "game/services/AdIds.h"
#include "game/services/VideoAdListeners.h"

using platform::VideoAdService;

VideoAdsScript::VideoAdsScript(VideoAdService& videoAds)
    : _videoAds(videoAds),
      _androidGameId(ad_ids::VIDEO_GAME_ID_ANDROID),
      _iOSGameId(ad_ids::VIDEO_GAME_ID_IOS),
      _testMode(ad_ids::VIDEO_TEST_MODE) {
    ChoosePlatformValues();
}

void VideoAdsScript::ChoosePlatformValues() {
    _gameId = ad_ids::IS_IPHONE_PLAYER ? _iOSGameId : _androidGameId;
    _adUnitId = ad_ids::IS_IPHONE_PLAYER ? _iOsAdUnitId : _androidAdUnitId;
}

void VideoAdsScript::InitializeAds(std::function<void()> callback) {
    ChoosePlatformValues();
    // Stored before Initialize, so it is in place even if the service completes within that call.
    _callback_init = std::move(callback);
    VideoAdService::InitializationListener listener;
    listener.onComplete = _life.Guard([this] { OnInitializationComplete(); });
    listener.onFailed = _life.Guard([this](int error, const std::string& message) { OnInitializationFailed(error, message); });
    _videoAds.Initialize(_gameId, _testMode, std::move(listener));
}

void VideoAdsScript::OnInitializationComplete() {
    // Set before the callback runs, so a LoadAd made from inside the callback goes through.
    _isInitialized = true;
    if (_callback_init) _callback_init();  // it stays set
}

void VideoAdsScript::OnInitializationFailed(int, const std::string&) { _isInitialized = false; }

// A call made before initialisation is dropped, not queued, and has to be made again.
void VideoAdsScript::LoadAd() {
    if (_isInitialized) _videoAds.Load(_adUnitId, VideoLoadListener(*this, _life));
}

// Does not look at _isLoaded; asking IsLoaded first is up to the caller.
void VideoAdsScript::ShowAd(std::function<void()> callback) {
    if (_isShowing) {
        // The show on screen keeps its caller; this one goes on at once.
        if (callback) callback();
        return;
    }
    _isShowing = true;
    _callback = std::move(callback);
    _videoAds.Show(_adUnitId, VideoShowListener(*this, _life));
}

void VideoAdsScript::OnAdLoaded(const std::string& placement) {
    if (placement == _adUnitId) _isLoaded = true;
}

void VideoAdsScript::OnAdFailedToLoad(const std::string&, int, const std::string&) {}

void VideoAdsScript::OnShowComplete(const std::string& placement, VideoAdService::ShowCompletionState) {
    if (placement != _adUnitId) return;
    _isShowing = false;
    // Moved out first, so the callback runs once per show and may itself set a new one.
    auto callback = std::move(_callback);
    _callback = nullptr;
    if (callback) callback();
    _isLoaded = false;
    _videoAds.Load(_adUnitId, VideoLoadListener(*this, _life));
}

void VideoAdsScript::OnShowFailure(const std::string& placement, int, const std::string&) {
    if (placement != _adUnitId) return;
    _isShowing = false;
    auto callback = std::move(_callback);
    _callback = nullptr;
    if (callback) callback();
}
