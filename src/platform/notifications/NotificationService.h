#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

// Local notifications: a channel, notifications with explicit ids, their status, and the
// permission to post them.
class NotificationService {
public:
    enum class Status { Unavailable, Undetermined, Scheduled, Delivered };
    enum class Permission { Undetermined, Asking, Allowed, Denied };
    struct Notification {
        int id = 0;
        std::string channel;
        std::string title;
        std::string text;
        std::string smallIcon, largeIcon;
        int number = 0;
        std::chrono::system_clock::time_point fireTime{};  // UTC
    };

    virtual ~NotificationService() = default;
    virtual bool Present() const = 0;
    virtual void RegisterChannel(const std::string& id, const std::string& name, const std::string& description) = 0;
    virtual Status CheckScheduledNotificationStatus(int id) const = 0;
    virtual void CancelNotification(int id) = 0;
    virtual void SendNotificationWithExplicitID(const Notification& n) = 0;
    virtual void UpdateScheduledNotification(const Notification& n) = 0;
    // The permission request; its answer is polled through PermissionStatus.
    virtual void RequestPermission() = 0;
    virtual Permission PermissionStatus() const = 0;
};

// No notifications: nothing is scheduled and the permission counts as missing.
class NullNotificationService : public NotificationService {
public:
    bool Present() const override { return false; }
    void RegisterChannel(const std::string&, const std::string&, const std::string&) override;
    Status CheckScheduledNotificationStatus(int) const override { return Status::Unavailable; }
    void CancelNotification(int) override {}
    void SendNotificationWithExplicitID(const Notification&) override;
    void UpdateScheduledNotification(const Notification&) override;
    void RequestPermission() override;
    Permission PermissionStatus() const override { return Permission::Denied; }
};

}  // namespace platform
