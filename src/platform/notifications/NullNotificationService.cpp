/*
 * Gives the null service's calls their bodies: each does no more than pass one shared text to
 * LogOnce, so callers run on without a real notification service.
 */
#include "platform/log/Log.h"
#include "platform/notifications/NotificationService.h"

namespace platform {
namespace {
constexpr const char* kNone = "notifications: no notification service in this run";
}

void NullNotificationService::RegisterNotificationChannel(const Channel&) { LogOnce(kNone); }
void NullNotificationService::SendNotificationWithExplicitID(const Notification&, const std::string&, int) { LogOnce(kNone); }
void NullNotificationService::UpdateScheduledNotification(int, const Notification&, const std::string&) { LogOnce(kNone); }
void NullNotificationService::RequestPermission() { LogOnce(kNone); }

}  // namespace platform
