#pragma once
#include <memory>

#include "app/Options.h"
#include "app/PlatformServices.h"
#include "platform/clock/Clock.h"
#include "platform/device/WebDevice.h"
#include "platform/http/WebHttpClient.h"
#include "platform/store/SettingsStore.h"
#include "platform/store/WebItemStorage.h"

namespace platform {
class ItemSettingsStore;
}  // namespace platform

// The outside services of a browser run, built from its options as the desktop's are: the
// saved game in the browser's storage (ItemSettingsStore), the test ad network for both ad
// kinds (unless --ads off) with its consent there, the local games profile and the reminders'
// schedule there too (unless --games off / --notifications off), reminders shown through the
// Notification API, links in a new tab and the promotion's requests through fetch. Opened once
// the browser's storage has been read (WebItemStorage::Opened).
class WebServices final : public PlatformServices {
public:
    // The reminders read the schedule on clock until Attach hands them the game's.
    static std::unique_ptr<WebServices> Open(const Options& options, const platform::Clock& clock);
    ~WebServices() override;

    // Where the saved game is kept; committed at the end of every frame.
    platform::SettingsStore& store();
    // Whether a write of the browser's storage is still on its way.
    bool StorageBusy() const { return _storage.Busy(); }

private:
    WebServices() = default;

    platform::WebItemStorage _storage;
    std::unique_ptr<platform::ItemSettingsStore> _store;
    platform::WebDevice _device;
    platform::WebHttpClient _http;
};
