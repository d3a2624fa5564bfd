#pragma once
#include <chrono>
#include <string>
#include <vector>

namespace platform {

// Local notifications, as a phone's notification service keeps them: a channel,
// notifications scheduled under explicit ids, their status, cancelling and updating, and
// the permission to post them. Fire times are local wall-clock times, as on a phone: a
// notification for 12:00 fires at 12:00 on the clock of the day it is due.
class NotificationService {
public:
    // Numbered as the phone's service numbers them.
    enum class Status { Unavailable = -1, Undetermined = 0, Scheduled = 1, Delivered = 2 };
    enum class Permission {
        NotRequested = 0, Allowed = 1, Denied = 2, DeniedAndDontAskAgain = 3, RequestPending = 4,
        BlockedForThisApp = 5
    };
    enum class Importance { None = 0, Low = 2, Default = 3, High = 4 };
    enum class LockScreenVisibility { Secret = -1, Private = 0, Public = 1 };

    struct Channel {
        std::string id, name, description;
        Importance importance = Importance::Default;
        std::string group;  // empty: none
        bool canBypassDnd = false, canShowBadge = false, enableLights = false, enableVibration = false;
        std::vector<long> vibrationPattern;
        LockScreenVisibility lockScreenVisibility = LockScreenVisibility::Private;
    };

    using LocalTime = std::chrono::local_seconds;
    struct Notification {
        std::string title, text;
        std::string smallIcon, largeIcon;
        LocalTime fireTime{};
        int number = 0;  // badge count
        bool autoCancel = false;  // taken off the shade when tapped
    };

    virtual ~NotificationService() = default;
    virtual bool Present() const = 0;
    virtual void RegisterNotificationChannel(const Channel& channel) = 0;
    virtual Status CheckScheduledNotificationStatus(int id) const = 0;
    // Removes id from the schedule and, when it has been shown, from the shade.
    virtual void CancelNotification(int id) = 0;
    virtual void SendNotificationWithExplicitID(const Notification& n, const std::string& channel, int id) = 0;
    virtual void UpdateScheduledNotification(int id, const Notification& n, const std::string& channel) = 0;
    // The permission request: asks where an answer is still missing; its answer is then
    // polled through PermissionStatus (RequestPending while the player has not answered).
    virtual void RequestPermission() = 0;
    virtual Permission PermissionStatus() const = 0;
    // Asks the player again, whatever the last answer was (the way back from a "no").
    virtual void AskPermissionAgain() {}
    // The service's work on the main thread, called between frames: due notifications are
    // delivered here while the game runs.
    virtual void Update() {}

    // Changes made between BeginChanges and EndChanges are kept together (one write of the
    // schedule), as the game reschedules its reminders all at once. Pairs may nest.
    virtual void BeginChanges() {}
    virtual void EndChanges() {}
    // BeginChanges for the life of one of these.
    class Changes {
    public:
        explicit Changes(NotificationService& service) : _service(service) { _service.BeginChanges(); }
        ~Changes() { _service.EndChanges(); }
        Changes(const Changes&) = delete;
        Changes& operator=(const Changes&) = delete;

    private:
        NotificationService& _service;
    };
};

// No notifications: nothing is scheduled and the permission counts as missing.
class NullNotificationService : public NotificationService {
public:
    bool Present() const override { return false; }
    void RegisterNotificationChannel(const Channel&) override;
    Status CheckScheduledNotificationStatus(int) const override { return Status::Unavailable; }
    void CancelNotification(int) override {}
    void SendNotificationWithExplicitID(const Notification&, const std::string&, int) override;
    void UpdateScheduledNotification(int, const Notification&, const std::string&) override;
    void RequestPermission() override;
    Permission PermissionStatus() const override { return Permission::Denied; }
};

}  // namespace platform
