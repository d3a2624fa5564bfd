/*
 * Tries the ways to the notification settings in turn, returning at the first that applies.
 */
#include "platform/notifications/NotificationSettings.h"

#include "engine/Log.h"

namespace platform {

bool OpenNotificationSettings(NotificationService* service, const std::function<bool()>& openDesktopSettings) {
    // Guards the pointer too: service is used below only when this is true.
    const bool present = service && service->Present();
    if (present && service->PermissionStatus() != NotificationService::Permission::Allowed) {
        service->AskPermissionAgain();
        return true;
    }
    if (openDesktopSettings && openDesktopSettings()) return true;
    // The permission is already Allowed here.
    if (present) {
        service->AskPermissionAgain();
        return true;
    }
    engine::Log(engine::LogLevel::Info, "device: this desktop has no notification settings for the game");
    return false;
}

}  // namespace platform
