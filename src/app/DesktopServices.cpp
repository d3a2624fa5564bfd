#include "app/DesktopServices.h"

#include "app/NotificationCommands.h"
#include "game/GameHost.h"
#include "game/services/GamesCatalog.h"
#include "platform/games/LocalGamesProfile.h"
#include "platform/log/Log.h"
#include "platform/notifications/LocalNotificationService.h"

std::unique_ptr<DesktopServices> DesktopServices::Open(const Options& options, const platform::Clock& clock,
                                                       std::string& error) {
    std::unique_ptr<DesktopServices> made(new DesktopServices());
    DesktopServices& s = *made;
    if (!s._shared.OpenAds(options, s._services, error)) return nullptr;
    s._services.device = &s._device;
    // The games service: the local games profile in the data folder, unless --games off.
    if (!options.gamesOff) {
        s._shared.games = std::make_unique<platform::LocalGamesProfile>(
            platform::GamesProfileFile::Open(options.dataDir, [](const std::string& line) { platform::Log(line); }),
            GameGamesCatalog(), platform::LocalGamesProfile::LocalUserName());
        s._services.games = s._shared.games.get();
    }
    s._shared.notifications = notificationcommands::OpenService(options, clock);
    s._services.notifications = s._shared.notifications.get();
    s._device.SetNotifications(s._shared.notifications.get());
    s._services.http = &s._http;
    return made;
}

DesktopServices::~DesktopServices() = default;

void DesktopServices::Attach(GameHost& host, const ScreenInfo& screen) { _shared.Attach(host, screen); }
