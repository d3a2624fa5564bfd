#include "app/web/WebServices.h"

#include "engine/Log.h"
#include "game/GameHost.h"
#include "game/services/GamesCatalog.h"
#include "platform/ads/TestAdNetwork.h"
#include "platform/games/LocalGamesProfile.h"
#include "platform/notifications/DesktopNotificationService.h"
#include "platform/store/ItemSettingsStore.h"

namespace {

using PermissionMode = platform::DesktopNotificationService::PermissionMode;

PermissionMode PermissionModeOf(const Options& options) {
    if (options.notifications == "allowed") return PermissionMode::Allowed;
    if (options.notifications == "denied") return PermissionMode::Denied;
    return PermissionMode::Ask;
}

// A browser page has no user name of its own to show on the games screens.
constexpr const char* kPlayerName = "Player";

}  // namespace

std::unique_ptr<WebServices> WebServices::Open(const Options& options, const platform::Clock& clock,
                                               std::string& error) {
    std::unique_ptr<WebServices> made(new WebServices());
    WebServices& s = *made;
    // The built-in test ad network stands in for both ad SDKs unless --ads off.
    if (!options.ads || *options.ads != "off") {
        platform::TestAdSettings adSettings;
        if (options.ads) {
            auto parsed = platform::TestAdSettings::Parse(*options.ads, error);
            if (!parsed) return nullptr;
            adSettings = *parsed;
        }
        s._adNetwork = platform::TestAdNetwork::Create(adSettings, options.dataDir);
        s._adNetwork->KeepConsentIn(s._storage);  // the answer outlives the page, as the save does
        s._services.ads = &s._adNetwork->ads();
        s._services.videoAds = &s._adNetwork->videoAds();
    }
    auto log = [](const std::string& line) { engine::LogLine(line); };
    s._store = std::make_unique<platform::ItemSettingsStore>(s._storage, log);
    if (!options.gamesOff) {
        s._games = std::make_unique<platform::LocalGamesProfile>(platform::GamesProfileFile::InItem(s._storage, log),
                                                                 GameGamesCatalog(), kPlayerName);
        s._services.games = s._games.get();
    }
    if (options.notifications != "off") {
        s._notifications = std::make_unique<platform::DesktopNotificationService>(
            platform::NotificationSchedule::InItem(s._storage), clock, PermissionModeOf(options));
        s._services.notifications = s._notifications.get();
        s._device.SetNotifications(s._notifications.get());
    }
    s._services.device = &s._device;
    s._services.http = &s._http;
    return made;
}

WebServices::~WebServices() = default;

platform::SettingsStore& WebServices::store() { return *_store; }

void WebServices::Attach(GameHost& host, const ScreenInfo& screen) {
    if (_games) _games->Attach(host.serviceLayer(), host.metrics().WIN_SIZE, host.clock());
    if (_adNetwork)
        _adNetwork->Attach(host.serviceLayer(), {screen.width, screen.height, screen.dpi, host.metrics().WIN_SIZE});
    if (_notifications) {
        _notifications->SetClock(host.clock());
        _notifications->SetDialogLayer(host.serviceLayer());
    }
}
