#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// An error an ad call answers with.
struct AdError {
    int code = 0;
    std::string message;
};
using AdErrorHandler = std::function<void(const std::optional<AdError>& error)>;  // none: success

// The events every full-screen ad of the primary ad SDK raises while it is shown.
struct FullScreenAdEvents {
    std::function<void()> onOpened;
    std::function<void()> onClosed;
    std::function<void()> onImpression;
    std::function<void()> onClicked;
    std::function<void(const AdError&)> onFailed;
    std::function<void(long long valueMicros, const std::string& currency)> onPaid;
};

// A full-screen ad that has loaded. It can be shown once.
class FullScreenAd {
public:
    virtual ~FullScreenAd() = default;
    virtual bool CanShowAd() const = 0;
    virtual void SetEvents(FullScreenAdEvents events) = 0;
    // Releases the ad; it raises no event afterwards.
    virtual void Destroy() = 0;
};

class InterstitialAd : public FullScreenAd {
public:
    virtual void Show() = 0;
};

struct AdReward {
    std::string type;
    double amount = 0;
};

class RewardedAd : public FullScreenAd {
public:
    // onReward runs when the player has earned the reward, before the ad closes.
    virtual void Show(std::function<void(const AdReward&)> onReward) = 0;
};

// A banner view: created once, loaded with an empty request; refreshing it is the SDK's business.
class BannerView {
public:
    struct Events {
        std::function<void()> onLoaded;
        std::function<void(const AdError&)> onFailedToLoad;
        std::function<void()> onFullScreenOpened;
        std::function<void()> onFullScreenClosed;
    };
    virtual ~BannerView() = default;
    virtual void SetEvents(Events events) = 0;
    virtual void LoadAd() = 0;
    virtual float GetHeightInPixels() const = 0;
    virtual void Destroy() = 0;
};

// The primary ad SDK as the game uses it: consent, initialisation, mediation consent, banner,
// interstitial and rewarded ads. Every handler and event is delivered on the main thread,
// between frames.
class AdService {
public:
    enum class PrivacyOptionsRequirementStatus { Unknown, NotRequired, Required };
    enum class DebugGeography { Disabled, EEA, NotEEA };
    struct ConsentRequestParameters {
        bool tagForUnderAgeOfConsent = false;
        DebugGeography debugGeography = DebugGeography::Disabled;
        std::vector<std::string> testDeviceHashedIds;
    };
    struct AdapterStatus {
        enum class State { NotReady, Ready } initializationState = State::NotReady;
        std::string description;
    };
    // Adapter class name → status, in the SDK's order.
    using AdapterStatusMap = std::vector<std::pair<std::string, AdapterStatus>>;
    struct RequestConfiguration {
        bool publisherFirstPartyIdEnabled = true;
        std::vector<std::string> testDeviceIds;
    };
    struct AdSize {
        int widthDp = 0, heightDp = 0;
    };
    enum class AdPosition { Top, Bottom };

    virtual ~AdService() = default;
    // False for the do-nothing form: this run has no ad service at all (--ads off).
    virtual bool Present() const { return true; }

    virtual void SetRaiseAdEventsOnMainThread(bool onMainThread) = 0;

    // Consent.
    virtual void UpdateConsentInfo(const ConsentRequestParameters& request, AdErrorHandler done) = 0;
    virtual void LoadAndShowConsentFormIfRequired(AdErrorHandler dismissed) = 0;
    virtual bool CanRequestAds() const = 0;
    virtual PrivacyOptionsRequirementStatus GetPrivacyOptionsRequirementStatus() const = 0;
    virtual void ShowPrivacyOptionsForm(AdErrorHandler dismissed) = 0;

    // Initialisation, then the request configuration and the mediation adapters' consent.
    virtual void Initialize(std::function<void(const AdapterStatusMap&)> done) = 0;
    virtual void SetRequestConfiguration(const RequestConfiguration& configuration) = 0;
    // The second ad network's mediation adapter: consent under CCPA, and under GDPR with the
    // consent message version.
    virtual void SetMediationCcpaConsent(bool consent) = 0;
    virtual void SetMediationGdprConsent(bool consent, const std::string& messageVersion) = 0;
    // The video ad network's mediation adapter: a consent metadata entry.
    virtual void SetVideoNetworkConsentMetaData(const std::string& key, bool value) = 0;

    // Ads. Loads use an empty request; a load answers the ad or an error.
    virtual AdSize AnchoredAdaptiveBannerSizePortraitFullWidth() = 0;
    virtual std::shared_ptr<BannerView> CreateBanner(const std::string& adUnitId, AdSize size, AdPosition position) = 0;
    virtual void LoadInterstitial(const std::string& adUnitId,
                                  std::function<void(std::shared_ptr<InterstitialAd>, const std::optional<AdError>&)> done) = 0;
    virtual void LoadRewarded(const std::string& adUnitId,
                              std::function<void(std::shared_ptr<RewardedAd>, const std::optional<AdError>&)> done) = 0;
};

// No ad service in this run: consent cannot be gathered, so no ad is ever requested; loads
// answer an error. Every answer comes at once.
class NullAdService : public AdService {
public:
    bool Present() const override { return false; }
    void SetRaiseAdEventsOnMainThread(bool) override {}
    void UpdateConsentInfo(const ConsentRequestParameters&, AdErrorHandler done) override;
    void LoadAndShowConsentFormIfRequired(AdErrorHandler dismissed) override;
    bool CanRequestAds() const override { return false; }
    PrivacyOptionsRequirementStatus GetPrivacyOptionsRequirementStatus() const override {
        return PrivacyOptionsRequirementStatus::NotRequired;
    }
    void ShowPrivacyOptionsForm(AdErrorHandler dismissed) override;
    void Initialize(std::function<void(const AdapterStatusMap&)> done) override;
    void SetRequestConfiguration(const RequestConfiguration&) override {}
    void SetMediationCcpaConsent(bool) override {}
    void SetMediationGdprConsent(bool, const std::string&) override {}
    void SetVideoNetworkConsentMetaData(const std::string&, bool) override {}
    AdSize AnchoredAdaptiveBannerSizePortraitFullWidth() override { return {}; }
    std::shared_ptr<BannerView> CreateBanner(const std::string&, AdSize, AdPosition) override;
    void LoadInterstitial(const std::string&,
                          std::function<void(std::shared_ptr<InterstitialAd>, const std::optional<AdError>&)> done) override;
    void LoadRewarded(const std::string&,
                      std::function<void(std::shared_ptr<RewardedAd>, const std::optional<AdError>&)> done) override;
};

}  // namespace platform
