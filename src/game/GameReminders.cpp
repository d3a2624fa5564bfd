// The controller's side of the local notifications: the channel, the permission and the
// reminders it schedules.
#include <chrono>
#include <cstdio>

#include "engine/Sequence.h"
#include "game/Game.h"
#include "game/Diagnostics.h"

namespace {

using Service = platform::NotificationService;
using namespace std::chrono;

// Registration and posting both use this id and must agree on it, or reminders would name a
// channel that was never registered.
constexpr const char* CHANNEL = "default_channel";
constexpr int BADGE_NUMBER = 7;
constexpr int FIRST_HOUR = 12, LAST_HOUR = 20;  // the hour of a holiday greeting

// The delay is in seconds: 259200 is 3 days and 7776000 is 90. Ids must be unique across all the
// tables and the two credit reminders, because scheduling under an id already in use replaces the
// waiting notification.
struct Reminder {
    int id;
    int64_t delaySecond;
    const char* title;
    const char* message;
};

// The return reminders, counted from the last visit.
constexpr Reminder RETURN_REMINDERS[] = {
    {13, 259200, "★🍒Time for a BIG WIN!", "Play 💎VORTALUX!"},
    {15, 432000, "★🍒Feeling lucky?", "Come & Play 💎VORTALUX!"},
    {17, 630000, "★🍒FREE CREDITS are ready!", "Come & Play 💎VORTALUX!"},
    {20, 1296000, "★🍒Lucky Today?!", "Come & Play 💎VORTALUX!"},
    {21, 2592000, "★🍒ALL REELS are ready to SPIN!", "Play 💎VORTALUX!"},
    {22, 5184000, "★🍒Time to SPIN for a BIG WIN!", "Play 💎VORTALUX!"},
    {23, 7776000, "★🍒WIN Triple Sevens NOW!", "Play 💎VORTALUX!"},
};

// The date is either a full "yyyy-MM-dd" or has "xxxx" for the year. SendNotification tells the
// two apart by that placeholder alone and treats past dates differently for each.
struct Holiday {
    int id;
    const char* date;
    const char* title;
    const char* message;
};

constexpr Holiday YEARLY_HOLIDAYS[] = {
    {101, "xxxx-01-01", "★🍒Lucky New Year with 💎VORTALUX!!", "💎Tap to play!"},
    {102, "xxxx-02-14", "★🍒Happy Valentine's Day!", "Come back & Enjoy 💎VORTALUX!"},
    {103, "xxxx-03-17", "★🍒Happy St. Patrick's Day!!", "Go GREEN with 💎VORTALUX :)"},
    {104, "xxxx-04-01", "★🍒Hey, April Fool's Day is about having a good time with 💎VORTALUX!", "💎Tap to play!"},
    {105, "xxxx-07-04", "💎VORTALUX is a perfect game to celebrate the 4th of July!", "💎Tap to play!"},
    {107, "xxxx-10-31", "💎VORTALUX wishes everyday were Halloween!", "💎Tap to play!"},
    {108, "xxxx-12-24", "★🍒Well, there's still time before Christmas.", "Let's have a great time with 💎VORTALUX!"},
    {109, "xxxx-12-25", "★🍒Merry Christmas from 💎VORTALUX!", "💎Tap to play!"},
};

// Ids: the year's last two digits × 100 + a running number.
constexpr Holiday DATED_HOLIDAYS[] = {
    {2406, "2024-11-28", "★🍒Happy Thanksgiving!", "Come and play 💎VORTALUX!"},
    {2501, "2025-01-29", "★🍒Happy Lunar New Year", "Tap to play 💎VORTALUX!!!"},
    {2502, "2025-04-20", "★🍒Happy Easter!", "Now open and play 💎VORTALUX!!!"},
    {2503, "2025-05-11", "★🍒Happy Mother's Day!!", "Find your lucky QUEENS with 💎VORTALUX!"},
    {2504, "2025-06-15", "★🍒Happy Father's Day!!", "Time to make a Royal Flush in 💎VORTALUX!"},
    {2506, "2025-11-27", "★🍒Happy Thanksgiving Day!", "Come and play 💎VORTALUX!"},
    {2601, "2026-02-17", "★🍒Happy Lunar New Year", "Tap to play 💎VORTALUX!!!"},
    {2602, "2026-04-05", "★🍒Happy Easter!", "Now open and play 💎VORTALUX!!!"},
    {2603, "2026-05-10", "★🍒Happy Mother's Day!!", "Find your lucky QUEENS with 💎VORTALUX!"},
    {2604, "2026-06-21", "★🍒Happy Father's Day!!", "Time to make a Royal Flush in 💎VORTALUX!"},
    {2606, "2026-11-26", "★🍒Happy Thanksgiving Day!", "Come and play 💎VORTALUX!"},
};

// "yyyy-MM-dd" as a local calendar day; nullopt for anything else.
std::optional<local_days> ParseDate(const std::string& text) {
    int y = 0;
    unsigned m = 0, d = 0;
    int used = 0;
    // The %n count catches what the length check misses: "2025-1-290" has 10 characters, but only
    // 9 are consumed, so it is refused.
    if (text.size() != 10 || std::sscanf(text.c_str(), "%4d-%2u-%2u%n", &y, &m, &d, &used) != 3 || used != 10)
        return std::nullopt;
    const year_month_day ymd{year(y), month(m), day(d)};
    // The pattern accepts impossible days such as 2025-02-30; the calendar check turns them away.
    if (!ymd.ok()) return std::nullopt;
    return local_days(ymd);
}

int DayOfYear(Service::LocalTime t) {
    const local_days day = floor<days>(t);
    const year_month_day ymd{day};
    // Counts from 1, so 1 January is 1 and 14 February is 45. Numbers after February shift by one
    // in leap years, so compare only days of the same year.
    return int((day - local_days(ymd.year() / January / 1)).count()) + 1;
}

// Waits while the player has not answered; the answer itself is not used.
engine::Sequence AwaitNotificationPermission(Service* service) {
    // The status is polled once a frame, so the game keeps running while the system's question is
    // open. The sequence keeps the bare service pointer, so the service must outlive it.
    service->RequestPermission();
    while (service->PermissionStatus() == Service::Permission::RequestPending) co_await engine::NextFrame();
}

}  // namespace

void Game::RegisterNotificationChannel() {
    Service::Channel channel;
    channel.id = CHANNEL;
    channel.name = "Default Channel";
    channel.description = "Generic notifications";
    channel.importance = Service::Importance::Default;
    channel.lockScreenVisibility = Service::LockScreenVisibility::Private;
    _services.notifications->RegisterNotificationChannel(channel);
}

// The request only starts a sequence, so the reminders are handed over at once, without waiting
// for the player's answer.
void Game::ScheduleReminders() {
    RequestNotificationPermission();
    SendNotifications();
}

void Game::RequestNotificationPermission() { Run(AwaitNotificationPermission(_services.notifications)); }

// Only the notification permission is known here; any other name gets false, whatever the system
// has granted.
bool Game::HasUserAuthorizedPermission(const std::string& permission) const {
    if (permission != "android.permission.POST_NOTIFICATIONS") return false;
    return _services.notifications->PermissionStatus() == Service::Permission::Allowed;
}

void Game::SendNotifications() {
    KeepGiftsWithinPeriod(false);  // scheduled here just below
    // Every reminder in one write of the schedule: one sync, not one a reminder.
    Service::Changes together(*_services.notifications);
    const auto now = _clock.UtcNow();
    if (_gifts.hourly > now)
        SendNotification(1, int64_t(duration_cast<seconds>(_gifts.hourly - now).count()),
                         "★⏰Time to pick your Hourly Free Credits🎁!", "Play 💎VORTALUX!");
    if (_gifts.daily > now)
        SendNotification(2, int64_t(duration_cast<seconds>(_gifts.daily - now).count()),
                         "★⏰Daily Free Credits🎁 are ready!", "Play 💎VORTALUX!");
    for (const Reminder& r : RETURN_REMINDERS) SendNotification(r.id, r.delaySecond, r.title, r.message);
    for (const Holiday& h : YEARLY_HOLIDAYS) SendNotification(h.id, std::string(h.date), h.title, h.message);
    for (const Holiday& h : DATED_HOLIDAYS) SendNotification(h.id, std::string(h.date), h.title, h.message);
}

namespace {

// Before a notification is scheduled: its status, and a shown one taken off, so that it can
// be sent again.
Service::Status Prepare(Service& service, int id) {
    // The status is read before the cancel and returned unchanged. Post therefore sees Delivered
    // for a notification just taken off and sends a new one instead of updating.
    const Service::Status status = service.CheckScheduledNotificationStatus(id);
    if (status == Service::Status::Delivered) service.CancelNotification(id);
    return status;
}

// The notification built and sent, or, while it still waits, updated in place.
void Post(Service& service, int id, Service::Status status, Service::LocalTime fireTime, const std::string& title,
          const std::string& message) {
    Service::Notification n;
    n.title = title;
    n.text = message;
    n.smallIcon = "icon_0";
    n.largeIcon = "icon_1";
    n.fireTime = fireTime;
    n.number = BADGE_NUMBER;
    n.autoCancel = true;
    // Only a notification still waiting can be updated; any other status sends a new one under the
    // same id, so that later calls find it again.
    if (status == Service::Status::Scheduled) service.UpdateScheduledNotification(id, n, CHANNEL);
    else service.SendNotificationWithExplicitID(n, CHANNEL, id);
}

}  // namespace

void Game::SendNotification(int id, int64_t delaySecond, const std::string& title, const std::string& message) {
    Service& service = *_services.notifications;
    const Service::Status status = Prepare(service, id);
    // No lower bound: a delay of 0 or less asks for an immediate notification.
    const auto localNow = floor<seconds>(_clock.LocalNow().time_since_epoch());
    // The fire time is local clock time: a delay of 259200 given at 10:00 on the 1st falls at
    // 10:00 on the 4th.
    Post(service, id, status, Service::LocalTime(localNow + seconds(delaySecond)), title, message);
}

void Game::SendNotification(int id, const std::string& fireDate, const std::string& title, const std::string& message) {
    Service& service = *_services.notifications;
    const Service::LocalTime now(floor<seconds>(_clock.LocalNow().time_since_epoch()));
    const int thisYear = int(year_month_day(floor<days>(now)).year());
    std::string date = fireDate;
    const size_t placeholder = date.find("xxxx");
    const bool yearly = placeholder != std::string::npos;
    if (yearly) date.replace(placeholder, 4, std::to_string(thisYear));
    const auto day = ParseDate(date);
    if (!day) {
        Diagnostics::Warn("reminder " + std::to_string(id) + ": \"" + fireDate + "\" is not a date", "SendNotification");
        return;
    }
    // On its day a greeting is given once. Scheduled, it waits for its hour (or, given
    // already, for next year): sent again at an hour already past it would come at once, at
    // every trip to the background. Shown, a greeting of one year only stays as it is.
    const bool today = *day == floor<days>(now);
    const Service::Status before = service.CheckScheduledNotificationStatus(id);
    const bool givenToday = today && before == Service::Status::Delivered;
    if (today && (before == Service::Status::Scheduled || (givenToday && !yearly))) return;
    const Service::Status status = Prepare(service, id);
    // A fresh hour at every call: each rescheduling moves the greeting within 12:00–20:00.
    const int hour = _reminderRandom.R(FIRST_HOUR, LAST_HOUR + 1);
    Service::LocalTime fire = Service::LocalTime(*day) + hours(hour);
    if (yearly) {
        // A holiday that has passed this year, or whose greeting was given today, is next
        // year's; today's stays on today.
        if (DayOfYear(fire) < DayOfYear(now) || givenToday) {
            const year_month_day next = year_month_day(*day) + years(1);
            if (!next.ok()) return;
            fire = Service::LocalTime(local_days(next)) + hours(hour);
        }
    } else if (fire < now) {
        return;  // a fixed date already past
    }
    Post(service, id, status, fire, title, message);
}

void Game::OnApplicationPause(bool paused) {
    // Scheduling on the way out makes the return reminders count from the moment the player
    // leaves. Coming back goes to OnForeground, which may fetch a new banner.
    if (paused) SendNotifications();
    else OnForeground();
}
