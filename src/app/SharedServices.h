#pragma once
#include <memory>
#include <string>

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

// The services the window's and the browser's front ends make and attach in the same way:
// the built-in test ad network (standing in for both ad SDKs), the local games profile and
// the reminders. Each front end fills in the games profile and the reminders from where it
// keeps them (data folder or browser storage).
struct SharedServices {
    SharedServices();
    ~SharedServices();
    SharedServices(const SharedServices&) = delete;
    SharedServices& operator=(const SharedServices&) = delete;

    // The test ad network from --ads, its two ad kinds handed to the game's services; none
    // with --ads off. False with error set when --ads can't be read.
    bool OpenAds(const Options& options, GameServices& services, std::string& error);
    // Once the game exists: the services draw on its service layer and follow its clock.
    void Attach(GameHost& host, const ScreenInfo& screen);

    std::shared_ptr<platform::TestAdNetwork> adNetwork;
    std::unique_ptr<platform::LocalGamesProfile> games;
    std::unique_ptr<platform::LocalNotificationService> notifications;
};
