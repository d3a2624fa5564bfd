/*
 * Drops the requests made of an absent service, leaving only a log line through LogOnce.
 */
#include "engine/Log.h"
#include "platform/notifications/NotificationService.h"

namespace platform {
namespace {
constexpr const char* kNone = "notifications: no notification service in this run";
}

void NullNotificationService::RegisterNotificationChannel(const Channel&) { engine::LogOnce(engine::LogLevel::Info, kNone); }
// Nothing is kept under the id: CheckScheduledNotificationStatus still answers Unavailable
// afterwards.
void NullNotificationService::SendNotificationWithExplicitID(const Notification&, const std::string&, int) { engine::LogOnce(engine::LogLevel::Info, kNone); }
void NullNotificationService::UpdateScheduledNotification(int, const Notification&, const std::string&) { engine::LogOnce(engine::LogLevel::Info, kNone); }
// PermissionStatus stays Denied, never RequestPending, so a caller polling it isn't kept waiting.
void NullNotificationService::RequestPermission() { engine::LogOnce(engine::LogLevel::Info, kNone); }

}  // namespace platform
