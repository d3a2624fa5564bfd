#pragma once
#include <functional>
#include <map>
#include <string>

namespace platform {

// The primary ad SDK as the game uses it: consent, initialisation, banner, interstitial and
// rewarded ads. Every callback is delivered on the main thread, between frames.
class AdService {
public:
    enum class PrivacyOptionsStatus { Unknown, NotRequired, Required };
    struct AdapterStatus {
        bool ready = false;
        std::string description;
    };
    using Done = std::function<void(const std::string& error)>;  // empty error: success

    virtual ~AdService() = default;
    // False for the do-nothing form: there is no ad service in this run.
    virtual bool Present() const = 0;

    // Consent: update the consent information, then load and show the form when required.
    virtual void RequestConsentInfoUpdate(Done done) = 0;
    virtual void LoadAndShowConsentFormIfRequired(Done done) = 0;
    virtual bool CanRequestAds() const = 0;
    virtual PrivacyOptionsStatus PrivacyOptionsRequirementStatus() const = 0;
    virtual void ShowPrivacyOptionsForm(Done done) = 0;

    // Initialisation, with the status of every mediation adapter by name.
    virtual void Initialize(std::function<void(const std::map<std::string, AdapterStatus>&)> done) = 0;

    // Banner along the bottom of the screen; onLoaded gets its height in pixels.
    virtual void LoadBanner(std::function<void(float heightPixels)> onLoaded) = 0;

    // Interstitial: one at a time.
    virtual void LoadInterstitial(std::function<void(bool loaded)> done) = 0;
    virtual bool IsInterstitialLoaded() const = 0;
    // onClosed runs when the ad has been shown and closed; onFailed when it could not show.
    virtual void ShowInterstitial(std::function<void()> onClosed, std::function<void()> onFailed) = 0;

    // Rewarded ad: onReward when it was watched to the end, onClosed whenever it closes.
    virtual void LoadRewarded(std::function<void(bool loaded)> done) = 0;
    virtual bool IsRewardedLoaded() const = 0;
    virtual void ShowRewarded(std::function<void()> onReward, std::function<void()> onClosed,
                              std::function<void()> onFailed) = 0;
};

// No ad service: nothing loads, nothing shows, every request is answered at once.
class NullAdService : public AdService {
public:
    bool Present() const override { return false; }
    void RequestConsentInfoUpdate(Done done) override;
    void LoadAndShowConsentFormIfRequired(Done done) override;
    bool CanRequestAds() const override { return false; }
    PrivacyOptionsStatus PrivacyOptionsRequirementStatus() const override { return PrivacyOptionsStatus::NotRequired; }
    void ShowPrivacyOptionsForm(Done done) override;
    void Initialize(std::function<void(const std::map<std::string, AdapterStatus>&)> done) override;
    void LoadBanner(std::function<void(float)>) override;
    void LoadInterstitial(std::function<void(bool)> done) override;
    bool IsInterstitialLoaded() const override { return false; }
    void ShowInterstitial(std::function<void()>, std::function<void()> onFailed) override;
    void LoadRewarded(std::function<void(bool)> done) override;
    bool IsRewardedLoaded() const override { return false; }
    void ShowRewarded(std::function<void()>, std::function<void()>, std::function<void()> onFailed) override;
};

}  // namespace platform
