#pragma once
// Fakes of the notification service and the device that keep what the game asks of them.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/device/Device.h"
#include "platform/notifications/NotificationService.h"

// A notification service that keeps its schedule in memory and records every call.
class RecordingNotificationService : public platform::NotificationService {
public:
    struct Call {
        std::string what;  // "send", "update", "cancel"
        int id = 0;
        Notification notification;
        std::string channel;
        bool together = false;  // made between BeginChanges and EndChanges
    };
    struct Held {
        Notification notification;
        std::string channel;
        Status status = Status::Scheduled;
    };

    std::vector<Channel> channels;
    std::vector<Call> calls;
    std::map<int, Held> schedule;
    Permission permission = Permission::NotRequested;
    int permissionRequests = 0;
    int askedAgain = 0;
    int changesBegun = 0;  // outer BeginChanges calls
    int changesDepth = 0;
    // Told of every notification sent or updated.
    std::function<void(const Call&)> onSchedule;

    bool Present() const override { return true; }
    void RegisterNotificationChannel(const Channel& c) override { channels.push_back(c); }
    Status CheckScheduledNotificationStatus(int id) const override {
        auto it = schedule.find(id);
        return it == schedule.end() ? Status::Undetermined : it->second.status;
    }
    void CancelNotification(int id) override {
        calls.push_back({"cancel", id, {}, {}, changesDepth > 0});
        schedule.erase(id);
    }
    void SendNotificationWithExplicitID(const Notification& n, const std::string& channel, int id) override {
        Record("send", id, n, channel);
    }
    void UpdateScheduledNotification(int id, const Notification& n, const std::string& channel) override {
        Record("update", id, n, channel);
    }
    void RequestPermission() override { ++permissionRequests; }
    Permission PermissionStatus() const override { return permission; }
    void AskPermissionAgain() override { ++askedAgain; }
    void BeginChanges() override { changesBegun += changesDepth++ == 0; }
    void EndChanges() override { --changesDepth; }

    // A notification shown by the phone.
    void Deliver(int id) { schedule.at(id).status = Status::Delivered; }
    const Held* Find(int id) const {
        auto it = schedule.find(id);
        return it == schedule.end() ? nullptr : &it->second;
    }
    std::vector<Call> CallsFor(int id) const {
        std::vector<Call> out;
        for (const auto& c : calls)
            if (c.id == id) out.push_back(c);
        return out;
    }

private:
    void Record(const char* what, int id, const Notification& n, const std::string& channel) {
        calls.push_back({what, id, n, channel, changesDepth > 0});
        schedule[id] = {n, channel, Status::Scheduled};
        if (onSchedule) onSchedule(calls.back());
    }
};

// A device that opens nothing and keeps what it was asked to open. It answers that an
// address opened unless opens says otherwise (a desktop opens no store address).
class RecordingDevice : public platform::Device {
public:
    std::vector<std::string> urls;
    int notificationSettings = 0;
    std::function<bool(const std::string& url)> opens;
    bool OpenURL(const std::string& url) override {
        urls.push_back(url);
        return !opens || opens(url);
    }
    void KeepScreenAwake(bool) override {}
    void OpenNotificationSettings() override { ++notificationSettings; }
};
