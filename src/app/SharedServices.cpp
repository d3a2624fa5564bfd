/*
 * Turns the options into the test ad network and the reminders' permission mode, then ties
 * whichever services were made to the game, skipping those that are null.
 */
#include "app/SharedServices.h"

#include "game/GameHost.h"
#include "platform/ads/TestAdNetwork.h"
#include "platform/games/LocalGamesProfile.h"

platform::LocalNotificationService::PermissionMode NotificationPermissionMode(const Options& options) {
    using Mode = platform::LocalNotificationService::PermissionMode;
    if (options.notifications == "allowed") return Mode::Allowed;
    if (options.notifications == "denied") return Mode::Denied;
    return Mode::Ask;
}

// Defined here, where the games profile is a complete type: the unique_ptr to it could not be
// destroyed where it is only forward-declared.
SharedServices::SharedServices() = default;
SharedServices::~SharedServices() = default;

bool SharedServices::OpenAds(const Options& options, GameServices& services, std::string& error) {
    // With "off" adNetwork stays null and services is left untouched; no option at all still makes
    // a network, with default settings.
    if (options.ads && *options.ads == "off") return true;
    platform::TestAdSettings adSettings;
    if (options.ads) {
        auto parsed = platform::TestAdSettings::Parse(*options.ads, error);
        if (!parsed) return false;
        adSettings = *parsed;
    }
    adNetwork = platform::TestAdNetwork::Create(adSettings, options.dataDir);
    // These point into adNetwork, which must live as long as services is used.
    services.ads = &adNetwork->ads();
    services.videoAds = &adNetwork->videoAds();
    return true;
}

void SharedServices::Attach(GameHost& host, const ScreenInfo& screen) {
    if (games) games->Attach(host.serviceLayer(), host.metrics().WIN_SIZE, host.clock());
    if (adNetwork)
        adNetwork->Attach(host.serviceLayer(), {screen.width, screen.height, screen.dpi, host.metrics().WIN_SIZE});
    if (notifications) {
        notifications->SetClock(host.clock());
        notifications->SetDialogLayer(host.serviceLayer());
    }
}
