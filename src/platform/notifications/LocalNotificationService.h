#pragma once
// The local notification service: the schedule (NotificationSchedule: the data folder's
// notifications.sqlite3 on the desktop, a storage item in the browser), due notifications
// shown through the system's notifier (SystemNotifier: libnotify on the desktop, the
// Notification API in the browser) while the game runs — on the desktop also by
// `vortalux --deliver-notifications` while it does not; a closed page shows none — and
// the permission asked once through a small dialog on the services' layer and remembered
// in the schedule's file.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "engine/Element.h"
#include "platform/clock/Clock.h"
#include "platform/notifications/SystemNotifier.h"
#include "platform/notifications/NotificationSchedule.h"
#include "platform/notifications/NotificationService.h"

namespace platform {

class LocalNotificationService : public NotificationService {
public:
    // Ask: the remembered answer, or the dialog when there is none. Allowed / Denied: the
    // answer for this run, without the dialog (scripts and tests). Off: no reminders at all,
    // and those due are dropped (marked delivered unshown, and logged).
    enum class PermissionMode { Ask, Allowed, Denied, Off };
    // How long a due notification that could not be shown waits before it is tried again.
    static constexpr std::chrono::seconds RETRY_AFTER{60};

    // The element names of the permission dialog.
    static constexpr const char* DIALOG = "Notification Permission";
    static constexpr const char* ALLOW_BUTTON = "Allow Button";
    static constexpr const char* DONT_ALLOW_BUTTON = "Don't Allow Button";
    static constexpr const char* QUESTION = "Allow VORTALUX to send you notifications?";

    LocalNotificationService(std::unique_ptr<NotificationSchedule> schedule, const Clock& clock,
                               PermissionMode mode = PermissionMode::Ask);
    ~LocalNotificationService() override;

    // Where the dialog is drawn (the layer above the game's views); none: it cannot ask.
    void SetDialogLayer(engine::Element* layer) { _layer = layer; }
    void SetClock(const Clock& clock) { _clock = &clock; }
    // What shows a due notification on the desktop (libnotify unless replaced); false and
    // why when it could not.
    using Show = std::function<bool(const NotificationSchedule::Entry& entry, std::string& why)>;
    void SetShow(Show show) { _show = std::move(show); }

    bool Present() const override { return true; }
    void RegisterNotificationChannel(const Channel& channel) override;
    Status CheckScheduledNotificationStatus(int id) const override;
    void CancelNotification(int id) override;
    void SendNotificationWithExplicitID(const Notification& n, const std::string& channel, int id) override;
    void UpdateScheduledNotification(int id, const Notification& n, const std::string& channel) override;
    void RequestPermission() override;
    // The player's answer in the game's dialog together with the system's own (the browser's
    // Notification.permission): only a yes of both counts as Allowed.
    Permission PermissionStatus() const override;
    static Permission Combined(bool dialogOpen, std::optional<bool> playersAnswer, SystemNotifier::Permission system);
    void AskPermissionAgain() override;
    void Update() override;
    void BeginChanges() override { _schedule->BeginChanges(); }
    void EndChanges() override { _schedule->EndChanges(); }

    // Shows every notification due by the clock's local time and marks it delivered; returns
    // those this call marked. One that can't be shown (no permission, no notification
    // daemon) stays scheduled, is logged once and tried again RETRY_AFTER later; with the
    // mode Off, due ones are dropped: marked delivered unshown, each logged.
    std::vector<NotificationSchedule::Entry> DeliverDue();
    // The schedule as a JSON array: id, channel, title, text, fireTime (local ISO
    // date-time), number, status.
    std::string ListJson() const;
    static std::string ListJson(const std::vector<NotificationSchedule::Entry>& entries);

    const NotificationSchedule& schedule() const { return *_schedule; }

private:
    LocalTime LocalNow() const;
    void ShowDialog();
    void Answer(bool allowed);
    void Schedule(int id, const Notification& n, const std::string& channel);
    std::string IconPath(const Notification& n) const;
    // Keeps a due notification that was not shown for a later try; logs why, once.
    void Hold(const NotificationSchedule::Entry& entry, const std::string& why);

    std::unique_ptr<NotificationSchedule> _schedule;
    const Clock* _clock;
    PermissionMode _mode;
    std::optional<bool> _answer;  // this run's answer, or the remembered one
    engine::Element* _layer = nullptr;
    engine::ElementRef _dialog;
    SystemNotifier _notifier;
    std::optional<LocalTime> _nextCheck;  // when Update next looks at the schedule
    Show _show;
    struct Held {
        LocalTime fireTime;
        LocalTime until;
        bool logged = false;
    };
    std::map<int, Held> _held;  // due notifications not shown, by id
};

}  // namespace platform
