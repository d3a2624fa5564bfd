#pragma once
// Recording stand-ins for the services the popups reach: the device's URL opener and
// notification settings, the notification permission, and an ad service that asks for
// privacy options.
#include <string>
#include <vector>

#include "platform/ads/AdService.h"
#include "platform/device/Device.h"
#include "platform/notifications/NotificationService.h"

class RecordingDevice : public platform::Device {
public:
    bool OpenURL(const std::string& url) override {
        urls.push_back(url);
        return true;
    }
    void KeepScreenAwake(bool) override {}
    void OpenNotificationSettings() override { ++notificationSettings; }

    std::vector<std::string> urls;
    int notificationSettings = 0;
};

class PermissionNotifications : public platform::NullNotificationService {
public:
    explicit PermissionNotifications(Permission p) : permission(p) {}
    Permission PermissionStatus() const override { return permission; }
    Permission permission;
};

class PrivacyAdService : public platform::NullAdService {
public:
    bool Present() const override { return true; }
    PrivacyOptionsStatus PrivacyOptionsRequirementStatus() const override { return status; }
    void ShowPrivacyOptionsForm(Done done) override {
        ++forms;
        if (done) done("");
    }
    PrivacyOptionsStatus status = PrivacyOptionsStatus::Required;
    int forms = 0;
};
