#pragma once
#include <memory>
#include <string>

#include "app/Options.h"
#include "app/SharedServices.h"
#include "game/services/GameServices.h"
#include "platform/clock/Clock.h"
#include "platform/device/WebDevice.h"
#include "platform/http/WebHttpClient.h"
#include "platform/store/SettingsStore.h"
#include "platform/store/WebItemStorage.h"

class GameHost;
struct ScreenInfo;
namespace platform {
class ItemSettingsStore;
}  // namespace platform

// The outside services of a browser run, in this one place, built from its options as the
// desktop's are: the saved game in the browser's storage (one item, written whole at each
// commit), the test ad network for both ad kinds (unless --ads off), the local games profile
// and the reminders' schedule in the browser's storage (unless --games off / --notifications
// off), reminders shown through the Notification API, links in a new tab and the promotion's
// requests through fetch.
class WebServices {
public:
    // nullptr with error set when the options name services that can't be made (a bad --ads).
    // The reminders read the schedule on clock until Attach hands them the game's.
    static std::unique_ptr<WebServices> Open(const Options& options, const platform::Clock& clock,
                                             std::string& error);
    ~WebServices();
    WebServices(const WebServices&) = delete;
    WebServices& operator=(const WebServices&) = delete;

    // What the game is created with.
    const GameServices& services() const { return _services; }
    // Where the saved game is kept; committed at the end of every frame.
    platform::SettingsStore& store();
    // Whether a write of the browser's storage is still on its way.
    bool StorageBusy() const { return _storage.Busy(); }
    // Once the game exists: the services draw on its service layer and follow its clock.
    void Attach(GameHost& host, const ScreenInfo& screen);

private:
    WebServices() = default;

    platform::WebItemStorage _storage;
    std::unique_ptr<platform::ItemSettingsStore> _store;
    SharedServices _shared;  // the ad network, games profile and reminders
    platform::WebDevice _device;
    platform::WebHttpClient _http;
    GameServices _services;
};
