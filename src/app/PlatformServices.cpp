/*
 * Makes the test ad network and connects the services to the game. OpenAds has to run before the
 * game is created from services(), Attach once the game exists, and SetScreen at later screen
 * changes. A service that was not made is a null member and is skipped.
 */
#include "app/PlatformServices.h"

#include "game/GameHost.h"
#include "platform/ads/TestAdNetwork.h"
#include "platform/games/LocalGamesProfile.h"

platform::LocalNotificationService::PermissionMode NotificationPermissionMode(const Options& options) {
    using Mode = platform::LocalNotificationService::PermissionMode;
    switch (options.notifications) {
        case NotificationChoice::Allowed: return Mode::Allowed;
        case NotificationChoice::Denied: return Mode::Denied;
        case NotificationChoice::Off: return Mode::Off;
        // Leaves the switch for the return below. With no default case, compilers can warn when a
        // choice is added and not handled.
        case NotificationChoice::Ask: break;
    }
    return Mode::Ask;
}

// Defined here, where the types the header only declares are complete, as unique_ptr needs to
// delete them.
PlatformServices::PlatformServices() = default;
PlatformServices::~PlatformServices() = default;

void PlatformServices::OpenAds(const Options& options) {
    if (!options.ads) return;  // --ads off
    _adNetwork = platform::TestAdNetwork::Create(*options.ads, options.dataDir);
    // These point into _adNetwork, which must live as long as the game uses them.
    _services.ads = &_adNetwork->ads();
    _services.videoAds = &_adNetwork->videoAds();
}

void PlatformServices::Attach(GameHost& host, const ScreenInfo& screen) {
    if (_games) _games->Attach(host.serviceLayer(), host.metrics().WIN_SIZE, host.clock());
    if (_adNetwork)
        _adNetwork->Attach(host.serviceLayer(), {screen.width, screen.height, screen.dpi, host.metrics().WIN_SIZE});
    if (_notifications) {
        _notifications->SetClock(host.clock());
        _notifications->SetDialogLayer(host.serviceLayer());
    }
}

void PlatformServices::SetScreen(GameHost& host, const ScreenInfo& screen) {
    if (_games) _games->Attach(host.serviceLayer(), host.metrics().WIN_SIZE, host.clock());
    if (_adNetwork) _adNetwork->SetScreen({screen.width, screen.height, screen.dpi, host.metrics().WIN_SIZE});
}
