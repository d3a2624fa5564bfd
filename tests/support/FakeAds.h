/*
 * Code under test talks to these objects through the platform interfaces, and a call that takes a
 * handler only stores it and returns. Nothing completes until the test invokes the stored handler,
 * which then runs inside the test's own call. Loads pile up in vectors, so several can be pending,
 * while consent, privacy form and initialization have one slot each, which a repeated call
 * overwrites. The ads and the banner are shared objects: the test reads counts and fires events on
 * the same instance the code received.
 */
#pragma once
// Scripted fakes of the two ad SDKs: they record every call in order and keep every handler,
// so that a test answers them when and how it wants.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ads/AdService.h"
#include "platform/ads/VideoAdService.h"

namespace fakes {

// A one-shot ad: Show turns CanShowAd false until the test sets canShow again, and after Destroy
// it stays false whatever canShow says. Show itself checks neither flag, so shows also counts
// calls made on a used or destroyed ad. Events come only from the test, through the stored events.
struct FakeInterstitial : platform::InterstitialAd {
    bool canShow = true, destroyed = false;
    int shows = 0;
    platform::FullScreenAdEvents events;
    bool CanShowAd() const override { return canShow && !destroyed; }
    void SetEvents(platform::FullScreenAdEvents e) override { events = std::move(e); }
    void Destroy() override { destroyed = true; }
    void Show() override { ++shows; canShow = false; }
};

struct FakeRewarded : platform::RewardedAd {
    bool canShow = true, destroyed = false;
    int shows = 0;
    platform::FullScreenAdEvents events;
    // Empty until Show; the test calls it to grant the reward, so it can also leave the reward out
    // or order it freely against the events.
    std::function<void(const platform::AdReward&)> onReward;
    bool CanShowAd() const override { return canShow && !destroyed; }
    void SetEvents(platform::FullScreenAdEvents e) override { events = std::move(e); }
    void Destroy() override { destroyed = true; }
    void Show(std::function<void(const platform::AdReward&)> reward) override {
        ++shows;
        canShow = false;
        onReward = std::move(reward);
    }
};

struct FakeBanner : platform::BannerView {
    std::string adUnitId;
    platform::AdService::AdSize size;
    platform::AdService::AdPosition position{};
    // Copied from the service's bannerHeightPixels when the banner is created, so a later change
    // there doesn't reach this banner.
    float heightPixels = 0;
    int loads = 0;
    Events events;
    void SetEvents(Events e) override { events = std::move(e); }
    // Only counts; the test reports the outcome of the load through events.
    void LoadAd() override { ++loads; }
    float GetHeightInPixels() const override { return heightPixels; }
    void Destroy() override {}
};

class FakeAdService : public platform::AdService {
public:
    // One log across the different kinds of call, so a test can check their relative order, such
    // as consent before initialization. The const queries CanRequestAds and
    // GetPrivacyOptionsRequirementStatus add no entry.
    std::vector<std::string> calls;
    // Handlers waiting for the test to answer them.
    platform::AdErrorHandler consentInfoDone, formDismissed, privacyFormDismissed;
    // Holds no function until Initialize has been called; invoking it before that throws
    // std::bad_function_call.
    std::function<void(const AdapterStatusMap&)> initialized;
    // Handlers stay here after they are answered, so the size is the number of loads requested so
    // far, and index i belongs to interstitialUnitIds[i]. The rewarded pair works the same way.
    std::vector<std::function<void(std::shared_ptr<platform::InterstitialAd>, const std::optional<platform::AdError>&)>> interstitialLoads;
    std::vector<std::function<void(std::shared_ptr<platform::RewardedAd>, const std::optional<platform::AdError>&)>> rewardedLoads;
    std::vector<std::string> interstitialUnitIds, rewardedUnitIds;
    ConsentRequestParameters consentRequest;
    // Empty until SetRequestConfiguration is called, which tells "never set" from "set to
    // defaults".
    std::optional<RequestConfiguration> configuration;
    // The latest banner only, null before the first CreateBanner.
    std::shared_ptr<FakeBanner> banner;
    bool canRequestAds = true;
    PrivacyOptionsRequirementStatus privacy = PrivacyOptionsRequirementStatus::Required;
    AdSize bannerSize{411, 50};
    float bannerHeightPixels = 150;

    void SetRaiseAdEventsOnMainThread(bool on) override { calls.push_back(on ? "events on main thread" : "events anywhere"); }
    void UpdateConsentInfo(const ConsentRequestParameters& request, platform::AdErrorHandler done) override {
        calls.push_back("update consent info");
        consentRequest = request;
        consentInfoDone = std::move(done);
    }
    void LoadAndShowConsentFormIfRequired(platform::AdErrorHandler dismissed) override {
        calls.push_back("consent form");
        formDismissed = std::move(dismissed);
    }
    bool CanRequestAds() const override { return canRequestAds; }
    PrivacyOptionsRequirementStatus GetPrivacyOptionsRequirementStatus() const override { return privacy; }
    void ShowPrivacyOptionsForm(platform::AdErrorHandler dismissed) override {
        calls.push_back("privacy options form");
        privacyFormDismissed = std::move(dismissed);
    }
    void Initialize(std::function<void(const AdapterStatusMap&)> done) override {
        calls.push_back("initialize");
        initialized = std::move(done);
    }
    void SetRequestConfiguration(const RequestConfiguration& c) override {
        calls.push_back("request configuration");
        configuration = c;
    }
    void SetMediationCcpaConsent(bool consent) override { calls.push_back(std::string("ccpa ") + (consent ? "true" : "false")); }
    void SetMediationGdprConsent(bool consent, const std::string& version) override {
        // With true and "v2" the entry is "gdpr true v2"; an empty version leaves the trailing
        // space, "gdpr true ".
        calls.push_back(std::string("gdpr ") + (consent ? "true " : "false ") + version);
    }
    void SetVideoNetworkConsentMetaData(const std::string& key, bool value) override {
        calls.push_back("video network " + key + " " + (value ? "true" : "false"));
    }
    AdSize AnchoredAdaptiveBannerSizePortraitFullWidth() override {
        calls.push_back("banner size");
        return bannerSize;
    }
    std::shared_ptr<platform::BannerView> CreateBanner(const std::string& adUnitId, AdSize size, AdPosition position) override {
        calls.push_back("create banner");
        banner = std::make_shared<FakeBanner>();
        banner->adUnitId = adUnitId;
        banner->size = size;
        banner->position = position;
        banner->heightPixels = bannerHeightPixels;
        return banner;
    }
    void LoadInterstitial(const std::string& adUnitId,
                          std::function<void(std::shared_ptr<platform::InterstitialAd>, const std::optional<platform::AdError>&)> done) override {
        calls.push_back("load interstitial");
        interstitialUnitIds.push_back(adUnitId);
        interstitialLoads.push_back(std::move(done));
    }
    void LoadRewarded(const std::string& adUnitId,
                      std::function<void(std::shared_ptr<platform::RewardedAd>, const std::optional<platform::AdError>&)> done) override {
        calls.push_back("load rewarded");
        rewardedUnitIds.push_back(adUnitId);
        rewardedLoads.push_back(std::move(done));
    }

    // Answers the last interstitial load with a new ad (returned) or an error.
    std::shared_ptr<FakeInterstitial> FillInterstitial() {
        auto ad = std::make_shared<FakeInterstitial>();
        // Needs at least one earlier LoadInterstitial, since back() on an empty vector is
        // undefined. The handler isn't removed, so a second call answers the same load again with
        // another ad.
        interstitialLoads.back()(ad, std::nullopt);
        return ad;
    }
    // Has the same precondition as FillInterstitial. To fail a load, a test calls the stored
    // handler itself with a null ad and an error.
    std::shared_ptr<FakeRewarded> FillRewarded() {
        auto ad = std::make_shared<FakeRewarded>();
        rewardedLoads.back()(ad, std::nullopt);
        return ad;
    }
};

// Keeps one entry per call, in separate lists for initializations, loads and shows, so order is
// known within a list but not between lists. Answered entries stay in place.
class FakeVideoAdService : public platform::VideoAdService {
public:
    struct Init {
        std::string gameId;
        bool testMode;
        InitializationListener listener;
    };
    std::vector<Init> inits;
    std::vector<std::pair<std::string, LoadListener>> loads;
    std::vector<std::pair<std::string, ShowListener>> shows;

    void Initialize(const std::string& gameId, bool testMode, InitializationListener listener) override {
        inits.push_back({gameId, testMode, std::move(listener)});
    }
    void Load(const std::string& placement, LoadListener listener) override { loads.emplace_back(placement, std::move(listener)); }
    void Show(const std::string& placement, ShowListener listener) override { shows.emplace_back(placement, std::move(listener)); }

    // Answers the last load of a placement as loaded.
    void Loaded(const std::string& placement) {
        // Searches from the newest entry and stops at the first match: after loads of a, b, a,
        // answering a reaches the third entry. A placement that was never loaded is silently
        // ignored.
        for (auto it = loads.rbegin(); it != loads.rend(); ++it)
            if (it->first == placement) return it->second.onLoaded(placement);
    }
    int LoadsOf(const std::string& placement) const {
        int n = 0;
        // The comparison adds 1 or 0, so loads of a, b, a give 2 for a and 0 for c, whether
        // answered or not.
        for (const auto& l : loads) n += l.first == placement;
        return n;
    }
};

}  // namespace fakes
