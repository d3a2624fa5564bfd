// The controller's side of the ads: consent and the ad service at creation, the video ads
// at start-up, and the full-screen ad the popups ask for when they close.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "game/Game.h"
#include "game/Logger.h"
#include "game/services/GoogleMobileAdsScript.h"
#include "game/services/VideoAdsScript.h"
#include "engine/Log.h"

// Both components live as long as the controller; whichever of its ad steps comes first
// makes them.
void Game::MakeAdComponents() {
    if (!_adMob) _adMob = std::make_shared<GoogleMobileAdsScript>(*_services.ads);
    if (!_videoAds) _videoAds = std::make_shared<VideoAdsScript>(*_services.videoAds);
}

void Game::StartAdService() {
    MakeAdComponents();
    _adMob->InitAds([this](float heightPixels) { OnBannerHeight(heightPixels); });
}

void Game::OnBannerHeight(float heightPixels) {
    // A height the screen cannot hold says nothing about the banner: the estimate stays.
    if (!(heightPixels > 0) || !(heightPixels <= _screenHeightPixels) || !std::isfinite(heightPixels)) {
        engine::Log(engine::LogLevel::Info, "ads: banner height of " + std::to_string(heightPixels) + " pixels ignored");
        return;
    }
    const float estimate = _metrics.BANNER_HEIGHT;
    _bannerHeightPixels = heightPixels;
    FollowBanner(heightPixels);
    char line[96];
    std::snprintf(line, sizeof line, "ads: BANNER_HEIGHT %.2f (estimate %.2f) from a banner of %.0f pixels",
                  _metrics.BANNER_HEIGHT, estimate, heightPixels);
    engine::Log(engine::LogLevel::Info, line);
    _layout.Apply(_metrics);
}

void Game::FollowBanner(float heightPixels) {
    _metrics.BANNER_HEIGHT = _metrics.WIN_SIZE.y * heightPixels / _screenHeightPixels;
    // The board keeps clear of the taller of the two: the banner can grow at its next load.
    _metrics.PlaceBoard(std::max(_bannerEstimate, _metrics.BANNER_HEIGHT));
}

void Game::InitVideoAds() {
    MakeAdComponents();
    _videoAds->InitializeAds([this] { _videoAds->LoadAd(); });
}

void Game::ShowInterstitial(std::function<void()> callback) {
    MakeAdComponents();
    if (_adMob->IsInterstitialLoaded()) {
        _adMob->ShowInterstitial(std::move(callback));
    } else if (_videoAds->IsLoaded()) {
        _videoAds->ShowAd(std::move(callback));
    } else if (callback) {
        callback();
    }
}

bool Game::IsPrivacyOptionRequired() const { return _adMob && _adMob->IsPrivacyOptionRequired(); }

void Game::ShowPrivacyOptionsForm() {
    MakeAdComponents();
    _adMob->ShowPrivacyOptionsForm();
}
