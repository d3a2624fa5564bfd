#pragma once
#include <memory>

#include "app/Options.h"
#include "app/PlatformServices.h"
#include "platform/clock/Clock.h"
#include "platform/device/DesktopDevice.h"
#include "platform/http/CurlHttpClient.h"

// The outside services of a desktop run, built from its options: the test ad network for
// both ad kinds (unless --ads off), the local games profile in the data folder (unless
// --games off), the reminders' schedule there with libnotify showing them, the desktop's
// device and libcurl for the web.
class DesktopServices final : public PlatformServices {
public:
    // The reminders read the schedule on clock until Attach hands them the game's.
    static std::unique_ptr<DesktopServices> Open(const Options& options, const platform::Clock& clock);
    ~DesktopServices() override;

private:
    DesktopServices() = default;

    platform::DesktopDevice _device;
    platform::CurlHttpClient _http;
};
