#pragma once
// The desktop's schedule of local notifications: the file "notifications.sqlite3" in the
// data folder, so that what the game schedules survives its exit the way a phone keeps it.
//
//   notifications(id INTEGER PRIMARY KEY, channel, title, text, small_icon, large_icon,
//                 number, auto_cancel, fire_local INTEGER, status TEXT)
//   channels(id TEXT PRIMARY KEY, name, description, importance, lock_screen)
//   settings(key TEXT PRIMARY KEY, value TEXT)
//
// fire_local is the local wall-clock time in seconds since 1970-01-01 00:00 local time.
// Every change is its own transaction; several programs (the game and a timer's
// --deliver-notifications) may use the file at once.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/notifications/NotificationService.h"

namespace platform {

class NotificationSchedule {
public:
    static constexpr const char* FILE_NAME = "notifications.sqlite3";
    using Status = NotificationService::Status;
    using LocalTime = NotificationService::LocalTime;

    struct Entry {
        int id = 0;
        std::string channel;
        NotificationService::Notification notification;
        Status status = Status::Scheduled;
    };

    // Creates the folder if needed; nullptr (and a log line) when no database can be opened.
    static std::unique_ptr<NotificationSchedule> Open(const std::filesystem::path& dataDir);
    // The schedule if the file exists; nullptr otherwise (nothing is created).
    static std::unique_ptr<NotificationSchedule> OpenExisting(const std::filesystem::path& dataDir);
    ~NotificationSchedule();
    NotificationSchedule(const NotificationSchedule&) = delete;
    NotificationSchedule& operator=(const NotificationSchedule&) = delete;

    std::optional<Entry> Find(int id) const;
    // Every entry, by fire time and then id.
    std::vector<Entry> All() const;
    // The scheduled entries due at now, by fire time and then id.
    std::vector<Entry> Due(LocalTime now) const;
    std::optional<LocalTime> NextFireTime() const;

    // Schedules id (replacing what it held). False (logged) when the file refuses.
    bool Put(const Entry& entry);
    bool Remove(int id);
    // Marks id delivered when it is still scheduled for fireTime; true when this call did,
    // so that two programs never deliver one notification twice.
    bool MarkDelivered(int id, LocalTime fireTime);

    void PutChannel(const NotificationService::Channel& channel);
    std::optional<std::string> Setting(const std::string& key) const;
    void SetSetting(const std::string& key, const std::string& value);

    const std::filesystem::path& Path() const { return _path; }

private:
    struct Db;
    NotificationSchedule(std::unique_ptr<Db> db, std::filesystem::path path);
    std::unique_ptr<Db> _db;
    std::filesystem::path _path;
};

// "2026-12-23T09:05:00": a local time as ISO date-time without zone.
std::string FormatLocalIso(NotificationService::LocalTime t);

}  // namespace platform
