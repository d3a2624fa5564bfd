#pragma once
#include "platform/device/Device.h"

namespace platform {

class NotificationService;

// The desktop as the game's device (the browser's twin is WebDevice): addresses open in the desktop's browser, the screen
// saver is held off while free games run, and the notification settings are the desktop's
// own (GNOME, KDE) or the notification service's permission dialog.
class DesktopDevice : public Device {
public:
    bool OpenURL(const std::string& url) override;
    void KeepScreenAwake(bool awake) override;
    // While the game's own permission is missing, the service's dialog (the only place
    // where the player's "no" can become a "yes"); otherwise the desktop's notification
    // settings where the desktop has a program for them, else the dialog again.
    void OpenNotificationSettings() override;
    void SetNotifications(NotificationService* notifications) { _notifications = notifications; }

private:
    NotificationService* _notifications = nullptr;
};

}  // namespace platform
