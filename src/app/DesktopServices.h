#pragma once
#include <memory>
#include <string>

#include "platform/device/DesktopDevice.h"
#include "app/Options.h"
#include "app/SharedServices.h"
#include "game/services/GameServices.h"
#include "platform/clock/Clock.h"
#include "platform/http/CurlHttpClient.h"

class GameHost;
struct ScreenInfo;

// The outside services of a desktop run, built from its options: the test ad network for
// both ad kinds (unless --ads off), the local games profile (unless --games off), the
// desktop's reminders and device, and the web client.
class DesktopServices {
public:
    // nullptr with error set when the options name services that can't be made (a bad --ads).
    // The reminders read the schedule on clock until Attach hands them the game's.
    static std::unique_ptr<DesktopServices> Open(const Options& options, const platform::Clock& clock,
                                                 std::string& error);
    ~DesktopServices();
    DesktopServices(const DesktopServices&) = delete;
    DesktopServices& operator=(const DesktopServices&) = delete;

    // What the game is created with.
    const GameServices& services() const { return _services; }
    // Once the game exists: the services draw on its service layer and follow its clock.
    void Attach(GameHost& host, const ScreenInfo& screen);

private:
    DesktopServices() = default;

    SharedServices _shared;  // the ad network, games profile and reminders
    platform::DesktopDevice _device;
    platform::CurlHttpClient _http;
    GameServices _services;
};
