#pragma once
// The browser as the game's device (browser build only): web addresses open in a new tab,
// the screen is kept awake through the Screen Wake Lock where the browser has one, and the
// notification settings are the game's own permission dialog (a page can't open the
// browser's settings).
#include "platform/device/Device.h"

namespace platform {

class NotificationService;

class WebDevice final : public Device {
public:
    bool OpenURL(const std::string& url) override;
    void KeepScreenAwake(bool awake) override;
    void OpenNotificationSettings() override;
    void SetNotifications(NotificationService* notifications) { _notifications = notifications; }

private:
    NotificationService* _notifications = nullptr;
};

}  // namespace platform
