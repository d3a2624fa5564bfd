#pragma once
#include <functional>

#include "platform/notifications/NotificationService.h"

namespace platform {

// The way to the notification settings of the game. While the game's own permission is
// missing, the service's permission dialog: only there can a "no" become a "yes". Otherwise
// the desktop's settings (openDesktopSettings, false when the desktop has no program for
// them or it could not start), else the dialog again. Returns false (and logs) when there
// was nothing to open.
bool OpenNotificationSettings(NotificationService* service, const std::function<bool()>& openDesktopSettings);

}  // namespace platform
