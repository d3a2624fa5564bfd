#pragma once
#include <string>

#include "game/services/LifeToken.h"
#include "platform/ads/VideoAdService.h"

// The video ad service's load and show listeners for a component that is such a listener
// itself (VideoAdsScript, RewardedAdsScript): each call goes to the component's OnAdLoaded,
// OnAdFailedToLoad, OnShowComplete or OnShowFailure, and to nothing once it has gone.
template <class Listener>
platform::VideoAdService::LoadListener VideoLoadListener(Listener& self, const LifeToken& life) {
    platform::VideoAdService::LoadListener listener;
    listener.onLoaded = life.Guard([&self](const std::string& placement) { self.OnAdLoaded(placement); });
    listener.onFailed = life.Guard([&self](const std::string& placement, int error, const std::string& message) {
        self.OnAdFailedToLoad(placement, error, message);
    });
    return listener;
}

template <class Listener>
platform::VideoAdService::ShowListener VideoShowListener(Listener& self, const LifeToken& life) {
    platform::VideoAdService::ShowListener listener;
    listener.onStart = [](const std::string&) {};
    listener.onClick = [](const std::string&) {};
    listener.onComplete = life.Guard([&self](const std::string& placement,
                                             platform::VideoAdService::ShowCompletionState state) {
        self.OnShowComplete(placement, state);
    });
    listener.onFailed = life.Guard([&self](const std::string& placement, int error, const std::string& message) {
        self.OnShowFailure(placement, error, message);
    });
    return listener;
}
