#pragma once
#include "platform/device/Device.h"

// The desktop as the game's device: addresses open in the desktop's browser, the screen
// saver is held off while free games run.
class DesktopDevice : public platform::Device {
public:
    bool OpenURL(const std::string& url) override;
    void KeepScreenAwake(bool awake) override;
    void OpenNotificationSettings() override;
};
