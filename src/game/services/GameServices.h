#pragma once
#include "platform/ads/AdService.h"
#include "platform/ads/VideoAdService.h"
#include "platform/device/Device.h"
#include "platform/games/GamesService.h"
#include "platform/http/HttpClient.h"
#include "platform/notifications/NotificationService.h"

// The outside services the game talks to, handed to it by its host: the app builds the
// desktop ones, tests hand in fakes. Every one left out is its do-nothing form.
struct GameServices {
    platform::AdService* ads = nullptr;
    platform::VideoAdService* videoAds = nullptr;
    platform::GamesService* games = nullptr;
    platform::NotificationService* notifications = nullptr;
    platform::HttpClient* http = nullptr;
    platform::Device* device = nullptr;

    // Every service missing from this set replaced by its do-nothing form.
    GameServices WithDefaults() const;
};
