#pragma once
// The schedule of local notifications, kept so that what the game schedules survives its exit
// the way a phone keeps it. On the desktop: the file "notifications.sqlite3" in the data
// folder (NotificationSchedule.cpp); in the browser: one storage item (InItem).
//
//   notifications(id INTEGER PRIMARY KEY, channel, title, text, small_icon, large_icon,
//                 number, auto_cancel, fire_local INTEGER, status TEXT)
//   channels(id TEXT PRIMARY KEY, name, description, importance, lock_screen)
//   settings(key TEXT PRIMARY KEY, value TEXT)
//
// fire_local is the local wall-clock time in seconds since 1970-01-01 00:00 local time.
// Every change is its own transaction, or the changes between BeginChanges and EndChanges
// one; several programs (the game and a timer's --deliver-notifications) may use the file at
// once.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/notifications/NotificationService.h"

namespace platform {

class ItemStorage;

class NotificationSchedule {
public:
    static constexpr const char* FILE_NAME = "notifications.sqlite3";
    // The browser's schedule: one storage item (see InItem).
    static constexpr const char* ITEM = "vortalux.notifications";
    using Status = NotificationService::Status;
    using LocalTime = NotificationService::LocalTime;

    struct Entry {
        int id = 0;
        std::string channel;
        NotificationService::Notification notification;
        Status status = Status::Scheduled;
    };

    // Creates the folder if needed. A file that is not a readable schedule (no database, a
    // damaged one, a symbolic link, a log without its database, anything but the schedule's
    // tables as the game makes them) is moved aside with its side files
    // ("notifications.sqlite3.corrupt-<UTC stamp>") and a new one is made. nullptr (and a log
    // line) when no schedule can be opened.
    static std::unique_ptr<NotificationSchedule> Open(const std::filesystem::path& dataDir);
    // The schedule if the file exists; nullptr otherwise (nothing is created). A file that
    // can't be read as a schedule is left as it is: nullptr, with `why` (when given) saying so.
    static std::unique_ptr<NotificationSchedule> OpenExisting(const std::filesystem::path& dataDir,
                                                              std::string* why = nullptr);
    // The browser's schedule: the item "vortalux.notifications" of `storage`, read once and
    // rewritten whole at each change (one program uses it: the open page). A damaged item is
    // moved aside ("vortalux.notifications.damaged-<UTC stamp>"); while it can't be, or the
    // storage can't be read or written, the schedule lives in memory (logged once). Never null.
    // `storage` must outlive the schedule.
    static std::unique_ptr<NotificationSchedule> InItem(ItemStorage& storage);
    virtual ~NotificationSchedule() = default;

    virtual std::optional<Entry> Find(int id) const = 0;
    // Every entry, by fire time and then id.
    virtual std::vector<Entry> All() const = 0;
    // The scheduled entries due at now, by fire time and then id.
    virtual std::vector<Entry> Due(LocalTime now) const = 0;
    virtual std::optional<LocalTime> NextFireTime() const = 0;

    // Schedules id (replacing what it held). False (logged) when the storage refuses.
    virtual bool Put(const Entry& entry) = 0;
    virtual bool Remove(int id) = 0;
    // Marks id delivered when it is still scheduled for fireTime; true when this call did,
    // so that two programs never deliver one notification twice.
    virtual bool MarkDelivered(int id, LocalTime fireTime) = 0;
    // Puts id back to scheduled after this program marked it delivered but could not show it.
    virtual bool ReleaseDelivered(int id, LocalTime fireTime) = 0;

    virtual void PutChannel(const NotificationService::Channel& channel) = 0;
    virtual std::optional<std::string> Setting(const std::string& key) const = 0;
    virtual void SetSetting(const std::string& key, const std::string& value) = 0;

    // The changes until the matching EndChanges are written as one (pairs may nest); until
    // then other programs see the schedule as it was. EndChanges is false (logged) when they
    // could not be written; they are then lost together.
    virtual void BeginChanges() {}
    virtual bool EndChanges() { return true; }

    // The file; empty for a schedule that is not one.
    virtual const std::filesystem::path& Path() const = 0;
};

// "2026-12-23T09:05:00": a local time as ISO date-time without zone.
std::string FormatLocalIso(NotificationService::LocalTime t);

}  // namespace platform
