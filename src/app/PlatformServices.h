#pragma once
#include <memory>

#include "app/Options.h"
#include "game/services/GameServices.h"
#include "platform/notifications/LocalNotificationService.h"

class GameHost;
struct ScreenInfo;
namespace platform {
class LocalGamesProfile;
class TestAdNetwork;
}  // namespace platform

// How the reminders ask for the player's permission under --notifications: as answered
// before (allowed / denied) or by asking (ask).
platform::LocalNotificationService::PermissionMode NotificationPermissionMode(const Options& options);

// The outside services of a run as the game gets them (GameServices), made by a front end
// from its platform's forms: the desktop's (DesktopServices) or the browser's (WebServices).
// The built-in test ad network (standing in for both ad SDKs), the local games profile and the
// reminders are made and attached in the same way on both; each front end keeps the profile
// and the reminders where it keeps things (the data folder, the browser's storage).
class PlatformServices {
public:
    virtual ~PlatformServices();
    PlatformServices(const PlatformServices&) = delete;
    PlatformServices& operator=(const PlatformServices&) = delete;

    // What the game is created with.
    const GameServices& services() const { return _services; }
    // Once the game exists: the services draw on its service layer and follow its clock.
    void Attach(GameHost& host, const ScreenInfo& screen);
    // The device's screen changed: what the services draw follows it.
    void SetScreen(GameHost& host, const ScreenInfo& screen);

protected:
    PlatformServices();
    // The test ad network from --ads, its two ad kinds handed to the game; none with --ads off.
    void OpenAds(const Options& options);

    std::shared_ptr<platform::TestAdNetwork> _adNetwork;
    std::unique_ptr<platform::LocalGamesProfile> _games;
    std::unique_ptr<platform::LocalNotificationService> _notifications;
    GameServices _services;
};
