/*
 * Builds the browser's services according to the options, around a single browser storage that the
 * ad consent, the saved game, the games profile and the reminders' schedule share. The _services
 * table then points at members of this object without owning them; games or notifications switched
 * off leave their entries untouched.
 */
#include "app/web/WebServices.h"

#include "engine/Log.h"
#include "game/services/GamesCatalog.h"
#include "platform/ads/TestAdNetwork.h"
#include "platform/games/LocalGamesProfile.h"
#include "platform/notifications/LocalNotificationService.h"
#include "platform/store/ItemSettingsStore.h"

namespace {

// A browser page has no user name of its own to show on the games screens.
constexpr const char* kPlayerName = "Player";

}  // namespace

std::unique_ptr<WebServices> WebServices::Open(const Options& options, const platform::Clock& clock) {
    // On the heap from the start, since _services takes the addresses of this object's own
    // members, which must not move afterwards.
    std::unique_ptr<WebServices> made(new WebServices());
    WebServices& s = *made;
    s.OpenAds(options);
    // The ad consent outlives the page, as the save does.
    if (s._adNetwork) s._adNetwork->KeepConsentIn(s._storage);
    auto log = [](const std::string& line) { engine::Log(engine::LogLevel::Info, line); };
    s._store = std::make_unique<platform::ItemSettingsStore>(s._storage, log);
    if (!options.gamesOff) {
        s._games = std::make_unique<platform::LocalGamesProfile>(platform::GamesProfileFile::InItem(s._storage, log),
                                                                 GameGamesCatalog(), kPlayerName);
        s._services.games = s._games.get();
    }
    if (options.notifications != NotificationChoice::Off) {
        s._notifications = std::make_unique<platform::LocalNotificationService>(
            platform::NotificationSchedule::InItem(s._storage), clock, NotificationPermissionMode(options));
        s._services.notifications = s._notifications.get();
        s._device.SetNotifications(s._notifications.get());
    }
    s._services.device = &s._device;
    s._services.http = &s._http;
    return made;
}

// Defined here, where ItemSettingsStore is a complete type: the header only declares it, and
// unique_ptr needs the whole type to delete it.
WebServices::~WebServices() = default;

platform::SettingsStore& WebServices::store() { return *_store; }
