#pragma once
// Recording stand-ins for the services the popups reach (the device is RecordingServices.h's):
// the notification permission and the network. Each overrides as
// little of its service as it can.
#include <functional>
#include <string>
#include <vector>

#include "RecordingServices.h"
#include "platform/device/Device.h"
#include "platform/http/HttpClient.h"
#include "platform/notifications/NotificationService.h"

// Only the permission's answer; Permission{} is "not asked yet".
class PermissionNotifications : public platform::NullNotificationService {
public:
    explicit PermissionNotifications(Permission p) : permission(p) {}
    Permission PermissionStatus() const override { return permission; }
    Permission permission;
};

// Records the addresses asked for; every request fails at the next delivery.
class RecordingHttp : public platform::NullHttpClient {
public:
    void Get(const std::string& url, size_t maxBytes, Done done) override {
        urls.push_back(url);
        NullHttpClient::Get(url, maxBytes, std::move(done));
    }
    std::vector<std::string> urls;
};

