#include "platform/log/Log.h"
#include "platform/notifications/NotificationService.h"

namespace platform {
namespace {
constexpr const char* kNone = "notifications: no notification service in this run";
}

void NullNotificationService::RegisterChannel(const std::string&, const std::string&, const std::string&) { LogOnce(kNone); }
void NullNotificationService::SendNotificationWithExplicitID(const Notification&) { LogOnce(kNone); }
void NullNotificationService::UpdateScheduledNotification(const Notification&) { LogOnce(kNone); }
void NullNotificationService::RequestPermission() { LogOnce(kNone); }

}  // namespace platform
