#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/Element.h"
#include "platform/ads/AdService.h"
#include "platform/ads/TestAdSettings.h"
#include "platform/ads/VideoAdService.h"

namespace platform {

class ItemStorage;
class SmallSettings;

// The screen the test network draws on: its size in pixels and dots per inch, and the same
// screen in the design units of the layer it draws on (origin at the centre, y up).
struct TestAdScreen {
    float widthPixels = 640, heightPixels = 1136, dpi = 0;
    engine::Vec2 size{640, 1136};
};

// The built-in test ad network: both ad SDKs of a phone, made on the device that plays; it
// fetches nothing. Loads succeed after a delay at a fill rate; the banner, full-screen ads and
// the consent form are drawn with the engine on the layer it is attached to, above the game,
// and a player presses their buttons. All timing is the game clock's, counted by the frames of
// that layer. The consent answer and the privacy-options status are kept as SmallSettings: a
// small file in the data folder (in the browser: a storage item, see KeepConsentIn), so the
// form comes once.
class TestAdNetwork : public std::enable_shared_from_this<TestAdNetwork> {
public:
    static std::shared_ptr<TestAdNetwork> Create(TestAdSettings settings, std::filesystem::path dataDir);
    ~TestAdNetwork();

    // The browser keeps the consent answer in the item "vortalux.test-ads" of `storage`
    // instead of the data folder's file; it is read from there now. Before the game starts
    // its ads; `storage` must outlive the network.
    void KeepConsentIn(ItemStorage& storage);

    // Where to draw, before the game starts its ads. Events wait until then.
    void Attach(engine::Element* layer, const TestAdScreen& screen);
    // The device's screen changed (turned, resized): the banner shown runs along the new
    // screen's bottom, and what is drawn from now on fits the new screen.
    void SetScreen(const TestAdScreen& screen);

    AdService& ads() { return *_ads; }
    VideoAdService& videoAds() { return *_video; }
    const TestAdSettings& settings() const { return _settings; }

    // The two mediation adapters the network reports at initialisation.
    static constexpr const char* PARTNER_ADAPTER = "vortalux.testads.PartnerNetworkMediationAdapter";
    static constexpr const char* VIDEO_ADAPTER = "vortalux.testads.VideoNetworkMediationAdapter";
    static constexpr const char* CONSENT_FILE = "test-ad-network.txt";
    static constexpr const char* CONSENT_ITEM = "vortalux.test-ads";

    // What the game told the network (for whoever wants to look).
    struct Told {
        bool eventsOnMainThread = false;
        std::optional<AdService::RequestConfiguration> requestConfiguration;
        std::optional<bool> ccpaConsent, gdprConsent;
        std::string gdprMessageVersion;
        std::vector<std::pair<std::string, bool>> videoNetworkMetaData;
        std::string videoGameId;
        bool videoTestMode = false;
    };
    const Told& told() const { return _told; }

    // ---- inside the network: what its ads and SDK forms use ----------------------
    // Runs fn after seconds of game time (0: in the next frame).
    void After(double seconds, std::function<void()> fn);
    // A load's answer after the load delay: true when it brings an ad. Never answers when
    // loads never complete.
    void AfterLoad(std::function<void(bool filled)> fn);

    // A full-screen test ad. onEnd(finished): the player closed it; finished when its
    // countdown had run out. Returns false when another ad or form is on screen.
    struct FullScreenShow {
        std::string kind;      // what sort of ad, shown under "TEST AD"
        bool skippable = false;  // the button says SKIP until the countdown ends
        std::string finishedText = "Finished";  // shown when the countdown has run out
        // A rewarded ad: a close before the countdown's end asks first, for it forfeits the
        // reward, and the player may go back to the ad.
        bool rewarded = false;
        std::function<void()> onShown;
        std::function<void()> onFinished;  // the countdown ran out
        std::function<void(bool finished)> onEnd;
    };
    bool ShowFullScreen(FullScreenShow show);
    bool SomethingOnScreen() const;

    // The question of a close before a rewarded ad's end, and its two answers.
    static constexpr const char* CLOSE_QUESTION = "Close the video? You will not get the reward.";

    // The consent form; onAnswer after the player chose. False when something is on screen.
    bool ShowConsentForm(std::function<void()> onAnswer);

    // Consent state.
    bool consentInfoUpdated = false;
    bool formRequired = false;
    std::optional<bool> consentGiven;  // the stored answer
    AdService::PrivacyOptionsRequirementStatus privacyStatus = AdService::PrivacyOptionsRequirementStatus::Unknown;
    void SaveConsent();

    // The banner: drawn at the bottom of the screen, of heightPixels.
    void ShowBanner(float heightPixels);
    void HideBanner();
    float DpiOrDefault() const { return _screen.dpi > 0 ? _screen.dpi : 160.0f; }
    const TestAdScreen& screen() const { return _screen; }

    Told _told;

private:
    TestAdNetwork(TestAdSettings settings, std::filesystem::path dataDir);
    friend class TestAdTicker;
    void Tick(double dt);
    void LoadConsent();
    void EndFullScreen();
    // The full-screen ad's close button: ends the ad, or asks first (a rewarded ad before its end).
    void OnFullScreenClose();
    void AnswerCloseQuestion(bool close);
    engine::Element* Layer() const { return _layer.Get(); }

    TestAdSettings _settings;
    std::unique_ptr<SmallSettings> _consentKept;  // the file or the browser's item; null: kept nowhere
    bool _consentUnsaved = false;  // the last answer could not be kept: tried again
    double _consentRetryAt = 0;
    static constexpr double CONSENT_RETRY_SECONDS = 1.0;
    TestAdScreen _screen;
    engine::ElementRef _layer;
    std::unique_ptr<AdService> _ads;
    std::unique_ptr<VideoAdService> _video;

    struct Timer {
        double due;
        long order;
        std::function<void()> fn;
    };
    std::vector<Timer> _timers;
    long _timerOrder = 0;
    double _now = 0;
    long _loads = 0;

    struct OnScreen {
        FullScreenShow show;
        engine::ElementRef view;
        engine::Label* countdown = nullptr;
        engine::Label* closeText = nullptr;
        engine::ElementRef question;  // the close question while it is asked; the countdown waits
        double left = 0;
        bool finished = false;
    };
    std::optional<OnScreen> _fullScreen;
    engine::ElementRef _consentForm;
    engine::ElementRef _banner;
};

}  // namespace platform
