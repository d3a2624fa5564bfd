#include "app/DesktopServices.h"

#include "app/NotificationCommands.h"
#include "game/GameHost.h"
#include "game/services/GamesCatalog.h"
#include "platform/ads/TestAdNetwork.h"
#include "platform/games/LocalGamesProfile.h"
#include "platform/log/Log.h"
#include "platform/notifications/DesktopNotificationService.h"

std::unique_ptr<DesktopServices> DesktopServices::Open(const Options& options, const platform::Clock& clock,
                                                       std::string& error) {
    std::unique_ptr<DesktopServices> made(new DesktopServices());
    DesktopServices& s = *made;
    // The built-in test ad network stands in for both ad SDKs unless --ads off.
    if (!options.ads || *options.ads != "off") {
        platform::TestAdSettings adSettings;
        if (options.ads) {
            auto parsed = platform::TestAdSettings::Parse(*options.ads, error);
            if (!parsed) return nullptr;
            adSettings = *parsed;
        }
        s._adNetwork = platform::TestAdNetwork::Create(adSettings, options.dataDir);
        s._services.ads = &s._adNetwork->ads();
        s._services.videoAds = &s._adNetwork->videoAds();
    }
    s._services.device = &s._device;
    // The games service: the local games profile in the data folder, unless --games off.
    if (!options.gamesOff) {
        s._games = std::make_unique<platform::LocalGamesProfile>(
            platform::GamesProfileFile::Open(options.dataDir, [](const std::string& line) { platform::Log(line); }),
            GameGamesCatalog(), platform::LocalGamesProfile::LocalUserName());
        s._services.games = s._games.get();
    }
    s._notifications = notificationcommands::OpenService(options, clock);
    s._services.notifications = s._notifications.get();
    s._device.SetNotifications(s._notifications.get());
    s._services.http = &s._http;
    return made;
}

DesktopServices::~DesktopServices() = default;

void DesktopServices::Attach(GameHost& host, const ScreenInfo& screen) {
    if (_games) _games->Attach(host.serviceLayer(), host.metrics().WIN_SIZE, host.clock());
    if (_adNetwork)
        _adNetwork->Attach(host.serviceLayer(), {screen.width, screen.height, screen.dpi, host.metrics().WIN_SIZE});
    if (_notifications) {
        _notifications->SetClock(host.clock());
        _notifications->SetDialogLayer(host.serviceLayer());
    }
}
