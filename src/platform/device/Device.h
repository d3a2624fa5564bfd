#pragma once
#include <string>

namespace platform {

// What the game asks of the device itself: opening an address, keeping the screen awake,
// and the system's notification settings for the game.
class Device {
public:
    virtual ~Device() = default;
    // Opens an address with the desktop's handler; false (and a log line) when it cannot.
    virtual bool OpenURL(const std::string& url) = 0;
    virtual void KeepScreenAwake(bool awake) = 0;
    // The system's notification settings of the game; a failure is logged, never thrown.
    virtual void OpenNotificationSettings() = 0;
};

// The addresses a device opens for the game: http and https (any case). Store addresses
// ("market:") have no store to open them off a phone; anything else is not ours to run.
enum class AddressKind { Web, Store, Other };
AddressKind KindOfAddress(const std::string& url);

// No device behind the game (tests, headless runs): opens nothing, logs once.
class NullDevice : public Device {
public:
    bool OpenURL(const std::string& url) override;
    void KeepScreenAwake(bool) override {}
    void OpenNotificationSettings() override;
};

}  // namespace platform
