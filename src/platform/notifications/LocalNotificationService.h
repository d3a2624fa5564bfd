#pragma once
// The local notification service: the schedule (NotificationSchedule: the data folder's
// notifications.sqlite3 on the desktop, a storage item in the browser), due notifications
// shown through the system's notifier (SystemNotifier: libnotify on the desktop, the
// Notification API in the browser) while the game runs — on the desktop also by
// `vortalux --deliver-notifications` while it does not; a closed page shows none — and
// the permission asked once through a small dialog on the services' layer and remembered
// in the schedule's file.
#include <functional>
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
    // answer for this run, without the dialog (scripts and tests).
    enum class PermissionMode { Ask, Allowed, Denied };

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

    // Delivers every notification due by the clock's local time and marks it delivered;
    // returns those this call delivered. Shown only with the permission; without a
    // notification daemon they are marked delivered and the failure is logged.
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

    std::unique_ptr<NotificationSchedule> _schedule;
    const Clock* _clock;
    PermissionMode _mode;
    std::optional<bool> _answer;  // this run's answer, or the remembered one
    engine::Element* _layer = nullptr;
    engine::ElementRef _dialog;
    SystemNotifier _notifier;
    std::optional<LocalTime> _nextCheck;
    Show _show;  // when Update next looks at the schedule
};

}  // namespace platform
