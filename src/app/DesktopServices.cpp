/*
 * Builds a desktop run's outside services from its options; the returned object owns them and
 * _services lists them by plain pointer, so it must outlive whoever uses that list.
 */
#include "app/DesktopServices.h"

#include "app/NotificationCommands.h"
#include "game/services/GamesCatalog.h"
#include "platform/games/LocalGamesProfile.h"
#include "engine/Log.h"

std::unique_ptr<DesktopServices> DesktopServices::Open(const Options& options, const platform::Clock& clock) {
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<DesktopServices> made(new DesktopServices());
    DesktopServices& s = *made;
    s.OpenAds(options);
    s._services.device = &s._device;
    if (!options.gamesOff) {
        s._games = std::make_unique<platform::LocalGamesProfile>(
            platform::GamesProfileFile::Open(options.dataDir, [](const std::string& line) { engine::Log(engine::LogLevel::Info, line); }),
            GameGamesCatalog(), platform::LocalGamesProfile::LocalUserName());
        s._services.games = s._games.get();
    }
    s._notifications = notificationcommands::OpenService(options, clock);
    // Null when notifications are off or no schedule could be opened; the run goes on without
    // reminders.
    s._services.notifications = s._notifications.get();
    s._device.SetNotifications(s._notifications.get());
    s._services.http = &s._http;
    return made;
}

DesktopServices::~DesktopServices() = default;
