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

#include <functional>

#include "platform/http/HttpClient.h"

// An ad service with a full-screen ad and a rewarded video always ready; each is held on
// screen until the test closes it.
class ReadyAdService : public platform::NullAdService {
public:
    bool Present() const override { return true; }
    bool CanRequestAds() const override { return true; }
    void RequestConsentInfoUpdate(Done done) override {
        if (done) done("");
    }
    void LoadAndShowConsentFormIfRequired(Done done) override {
        if (done) done("");
    }
    void Initialize(std::function<void(const std::map<std::string, AdapterStatus>&)> done) override {
        if (done) done({});
    }
    void LoadBanner(std::function<void(float)>) override {}
    void LoadInterstitial(std::function<void(bool)> done) override {
        if (done) done(true);
    }
    bool IsInterstitialLoaded() const override { return true; }
    void ShowInterstitial(std::function<void()> onClosed, std::function<void()>) override {
        ++interstitials;
        closeInterstitial = std::move(onClosed);
    }
    void LoadRewarded(std::function<void(bool)> done) override {
        if (done) done(true);
    }
    bool IsRewardedLoaded() const override { return true; }
    void ShowRewarded(std::function<void()> onReward, std::function<void()> onClosed, std::function<void()>) override {
        ++videos;
        reward = std::move(onReward);
        closeVideo = std::move(onClosed);
    }

    int interstitials = 0, videos = 0;
    std::function<void()> closeInterstitial, reward, closeVideo;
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

// A notification service with the permission granted that keeps what is scheduled.
class RecordingNotifications : public platform::NullNotificationService {
public:
    bool Present() const override { return true; }
    Permission PermissionStatus() const override { return Permission::Allowed; }
    Status CheckScheduledNotificationStatus(int id) const override {
        for (const auto& n : sent)
            if (n.id == id) return Status::Scheduled;
        return Status::Unavailable;
    }
    void SendNotificationWithExplicitID(const Notification& n) override { sent.push_back(n); }
    void UpdateScheduledNotification(const Notification& n) override { sent.push_back(n); }
    std::vector<Notification> sent;
};
