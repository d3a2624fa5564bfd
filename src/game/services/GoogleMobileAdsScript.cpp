/*
 * Runs a chain of asynchronous steps: consent update, consent form, SDK start, then the first
 * banner and interstitial loads. Each step is started by the previous one's handler, so an error
 * or a refusal of ad requests ends the chain there. Afterwards the banner reports its height once,
 * while the interstitial goes round a cycle of load, show, end and load again. Handlers that use
 * this object go through its life token, so they do nothing once it is destroyed.
 */
#include "game/services/GoogleMobileAdsScript.h"

#include "game/services/AdIds.h"
#include "engine/Log.h"

using platform::AdError;
using platform::AdService;

namespace {
// Given to the second ad network's mediation adapter with the user's GDPR consent.
constexpr const char* CONSENT_MESSAGE_VERSION = "v1.0.0";
// The video ad network's adapter's consent metadata entry.
constexpr const char* VIDEO_CONSENT_KEY = "privacy.consent";

void LogError(const std::string& what, const AdError& error) { engine::Log(engine::LogLevel::Warning, what + error.message); }
}  // namespace

GoogleMobileAdsScript::GoogleMobileAdsScript(AdService& ads)
    : testDeviceIds(ad_ids::TestDeviceIds()),
      _ads(ads),
      _bannerAdUnitId(ad_ids::BannerAdUnitId()),
      _interstitialAdUnitId(ad_ids::InterstitialAdUnitId()) {}

// The callback is only stored here. It runs from HandleAdLoaded, so it stays pending if the chain
// stops early or no banner loads.
void GoogleMobileAdsScript::InitAds(std::function<void(float)> callback) {
    _callback_init = std::move(callback);
    // The handlers change plain members without locks, so events have to arrive on the main
    // thread; this is set before any handler is handed over.
    _ads.SetRaiseAdEventsOnMainThread(true);
    AdService::ConsentRequestParameters request;
    request.tagForUnderAgeOfConsent = false;
    request.debugGeography = AdService::DebugGeography::EEA;
    request.testDeviceHashedIds = testDeviceIds;
    _ads.UpdateConsentInfo(request, _life.Guard([this](const std::optional<AdError>& e) { OnConsentInfoUpdated(e); }));
}

void GoogleMobileAdsScript::OnConsentInfoUpdated(const std::optional<AdError>& error) {
    if (error) {
        LogError("Ad consent information could not be updated: ", *error);
        return;
    }
    _ads.LoadAndShowConsentFormIfRequired(
        _life.Guard([this](const std::optional<AdError>& e) { OnConsentFormDismissed(e); }));
}

void GoogleMobileAdsScript::OnConsentFormDismissed(const std::optional<AdError>& error) {
    if (error) {
        LogError("Ad consent form error: ", *error);
        return;
    }
    // A form that ended without error is not enough: the service itself must allow ad requests.
    if (_ads.CanRequestAds()) InitializeAdMob();
}

void GoogleMobileAdsScript::InitializeAdMob() {
    // The adapter statuses are only logged; one that is not ready does not hold up the rest.
    // Device configuration and the consent flags are set before the two requests at the end, so
    // the first ads are already requested under them.
    _ads.Initialize(_life.Guard([this](const AdService::AdapterStatusMap& statuses) {
        AdService::RequestConfiguration configuration;
        configuration.publisherFirstPartyIdEnabled = false;
        configuration.testDeviceIds = testDeviceIds;
        _ads.SetRequestConfiguration(configuration);
        for (const auto& [className, status] : statuses) {
            if (status.initializationState == AdService::AdapterStatus::State::NotReady)
                engine::Log(engine::LogLevel::Info, "Adapter: " + className + " not ready.");
            else
                engine::Log(engine::LogLevel::Info, "Adapter: " + className + " is initialized.");
        }
        _ads.SetMediationCcpaConsent(true);
        _ads.SetMediationGdprConsent(true, CONSENT_MESSAGE_VERSION);
        _ads.SetVideoNetworkConsentMetaData(VIDEO_CONSENT_KEY, true);
        RequestBanner();
        RequestAndLoadInterstitialAd();
    }));
}

void GoogleMobileAdsScript::RequestBanner() {
    const AdService::AdSize size = _ads.AnchoredAdaptiveBannerSizePortraitFullWidth();
    // The old banner is destroyed before its replacement is created, so two never share the bottom
    // of the screen.
    if (bannerView) bannerView->Destroy();
    bannerView = _ads.CreateBanner(_bannerAdUnitId, size, AdService::AdPosition::Bottom);
    if (!bannerView) return;
    platform::BannerView::Events events;
    events.onLoaded = _life.Guard([this] { HandleAdLoaded(); });
    events.onFailedToLoad = _life.Guard([this](const AdError& e) { HandleOnAdFailedToLoad(e); });
    events.onFullScreenOpened = _life.Guard([this] { HandleAdOpened(); });
    events.onFullScreenClosed = _life.Guard([this] { HandleAdClosed(); });
    // Handlers are attached before loading starts, so even an event raised inside LoadAd reaches
    // them.
    bannerView->SetEvents(std::move(events));
    bannerView->LoadAd();
}

void GoogleMobileAdsScript::HandleAdLoaded() {
    // Later loads find the callback already used and stop here, so the height is told only once.
    if (!_callback_init || !bannerView) return;
    // Cleared before the call: a handler that loads again must not be told twice.
    auto callback = std::move(_callback_init);
    // A moved-from std::function has an unspecified state, so only this assignment makes the
    // emptiness test above reliable.
    _callback_init = nullptr;
    callback(bannerView->GetHeightInPixels());
}

// A failed banner load starts no new one here, and the height callback stays stored for a later
// successful load.
void GoogleMobileAdsScript::HandleOnAdFailedToLoad(const AdError&) {}
void GoogleMobileAdsScript::HandleAdOpened() {}
void GoogleMobileAdsScript::HandleAdClosed() {}

// The current ad is dropped first, so IsInterstitialLoaded is false from here until the new load
// succeeds.
void GoogleMobileAdsScript::RequestAndLoadInterstitialAd() {
    if (interstitialAd) {
        interstitialAd->Destroy();
        interstitialAd = nullptr;
    }
    _ads.LoadInterstitial(_interstitialAdUnitId,
                          _life.Guard([this](std::shared_ptr<platform::InterstitialAd> ad, const std::optional<AdError>& error) {
                              if (!ad || error) return;  // no retry until the next ShowInterstitial
                              // A load that was overtaken by a newer one still hands over its ad:
                              // only one interstitial is kept.
                              if (interstitialAd) interstitialAd->Destroy();
                              interstitialAd = ad;
                              platform::FullScreenAdEvents events;
                              events.onOpened = [] {};
                              // Closing and failing share one handler, so the waiting caller goes
                              // on either way.
                              events.onClosed = _life.Guard([this] { OnInterstitialOver(); });
                              events.onImpression = [] {};
                              events.onClicked = [] {};
                              events.onFailed = _life.Guard([this](const AdError&) { OnInterstitialOver(); });
                              events.onPaid = [](long long, const std::string&) {};
                              ad->SetEvents(std::move(events));
                          }));
}

// The flag is cleared and the callback taken out before it runs, so the caller already sees the
// showing as over, and a second end event could not call it again. The next ad is requested last.
void GoogleMobileAdsScript::OnInterstitialOver() {
    _isShowing = false;
    auto callback = std::move(_callback_interstitial);
    _callback_interstitial = nullptr;
    if (callback) callback();
    RequestAndLoadInterstitialAd();
}

// Holding an ad is not enough; the ad itself must still say that it can be shown.
bool GoogleMobileAdsScript::IsInterstitialLoaded() const { return interstitialAd && interstitialAd->CanShowAd(); }

void GoogleMobileAdsScript::ShowInterstitial(std::function<void()> callback) {
    if (_isShowing) {
        // One is on screen: this caller goes on at once, and the one waiting keeps waiting
        // for its end (a new load now would destroy the ad on screen).
        if (callback) callback();
        return;
    }
    _callback_interstitial = nullptr;
    if (IsInterstitialLoaded()) {
        _callback_interstitial = std::move(callback);
        // Callback and flag are set before Show, because an end event raised inside it must find
        // the callback and be the last to write the flag.
        _isShowing = true;
        const auto ad = interstitialAd;  // an event raised during Show may replace it
        ad->Show();
        return;
    }
    // With nothing ready the caller is not kept waiting for a load. The request that follows is
    // also what gives an earlier failed load another try.
    if (callback) callback();
    RequestAndLoadInterstitialAd();
}

bool GoogleMobileAdsScript::IsPrivacyOptionRequired() const {
    return _ads.GetPrivacyOptionsRequirementStatus() == AdService::PrivacyOptionsRequirementStatus::Required;
}

void GoogleMobileAdsScript::ShowPrivacyOptionsForm() {
    // This handler captures nothing from the object, so it needs no guard.
    _ads.ShowPrivacyOptionsForm([](const std::optional<AdError>& error) {
        if (error) engine::Log(engine::LogLevel::Warning, "Error showing privacy options form with error: " + error->message);
    });
}
