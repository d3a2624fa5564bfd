/*
 * Plays both the primary and the video ad SDK by drawing its own banner, full-screen ads and
 * consent form on one layer. The two service objects turn calls into timers on the network's
 * clock, which a ticker on that layer advances, so answers come out of Tick and not from inside
 * the call. Attach therefore has to supply a layer before anything can be shown. Both services
 * share the timers, the load counter and the single full-screen slot. The consent answer is held
 * by the network and written through SmallSettings.
 */
#include "platform/ads/TestAdNetwork.h"

#include <algorithm>
#include <cmath>

#include "engine/OutsideText.h"
#include "engine/Log.h"
#include "platform/store/SmallSettings.h"

namespace platform {

// Counts the game clock for the network: one Update per frame of the layer it sits on.
class TestAdTicker : public engine::Component {
public:
    // Held weakly, so that a layer outliving the network does not keep it alive.
    explicit TestAdTicker(std::weak_ptr<TestAdNetwork> network) : _network(std::move(network)) {}
    void Update(float dt) override {
        // The locked pointer lasts for the whole Tick, so a callback that drops the last other
        // reference cannot destroy the network in the middle of its loop.
        if (auto n = _network.lock()) n->Tick(dt);
    }

private:
    std::weak_ptr<TestAdNetwork> _network;
};

namespace {

using engine::Color;
using engine::ElementPtr;
using engine::Vec2;

constexpr const char* BODY_FONT = "Fonts/Exo2-Bold";
constexpr const char* BOLD_FONT = "Fonts/Exo2-ExtraBold";
// Counted on the network's clock, the sum of the frame times given to Tick, not on wall time.
constexpr double BANNER_REFRESH_SECONDS = 60;

// Takes taps unless told otherwise, which is what lets a screen-sized image shield the game
// beneath an ad or a form.
ElementPtr MakeImage(const std::string& name, Vec2 size, Color color, bool takesTaps = true) {
    auto e = engine::Element::Create(name);
    e->image.emplace();
    e->image->size = size;
    e->image->color = color;
    e->image->raycastTarget = takesTaps;
    return e;
}

// Returns a pointer into the new element, so that a caller can change the text later; it is valid
// only as long as that element lives. The text shrinks to fit the box but never grows past size.
engine::Label* AddLabel(engine::Element* parent, const std::string& name, const char* font, const std::string& text,
                        int size, Color color, Vec2 box, Vec2 position) {
    auto e = engine::Element::Create(name);
    e->label.emplace();
    engine::Label& l = *e->label;
    l.font = font;
    l.text = text;
    l.fontSize = size;
    l.bestFit = true;
    l.bestFitMax = size;
    l.color = color;
    l.size = box;
    e->position = position;
    parent->AddChild(e);
    return &*e->label;
}

// Returns the caption's label, not the button: ShowFullScreen keeps it to turn SKIP into CLOSE.
// The caption's box is 20 narrower and 10 lower than the button, so a 200 by 76 button gets 180 by
// 66 for its text.
engine::Label* AddButton(engine::Element* parent, const std::string& name, const std::string& caption, Vec2 size,
                         Color color, Color textColor, Vec2 position, std::function<void()> onClick) {
    auto b = MakeImage(name, size, color);
    b->button.emplace();
    b->button->onClick = std::move(onClick);
    b->position = position;
    parent->AddChild(b);
    return AddLabel(b.get(), name + " Text", BOLD_FONT, caption, 30, textColor, size - Vec2{20, 10}, {0, 0});
}

// These words are what gets stored, so they must stay the same as those in ConsentKeys and
// PrivacyFrom; changing one alone would make a stored status unreadable.
const char* PrivacyText(AdService::PrivacyOptionsRequirementStatus s) {
    switch (s) {
        case AdService::PrivacyOptionsRequirementStatus::Required: return "required";
        case AdService::PrivacyOptionsRequirementStatus::NotRequired: return "not-required";
        default: return "unknown";
    }
}

// The reverse of PrivacyText. Any other text reads as Unknown, the status that holds before the
// first consent update.
AdService::PrivacyOptionsRequirementStatus PrivacyFrom(const std::string& text) {
    if (text == "required") return AdService::PrivacyOptionsRequirementStatus::Required;
    if (text == "not-required") return AdService::PrivacyOptionsRequirementStatus::NotRequired;
    return AdService::PrivacyOptionsRequirementStatus::Unknown;
}

// What the consent's small file or item holds: the answer, and whether the privacy options
// are required (unknown until the consent information was first updated).
constexpr const char* CONSENT_KEY = "consent";
// Stored beside the answer so that the status is already known at the next start, before
// UpdateConsentInfo has run.
constexpr const char* PRIVACY_KEY = "privacy";

// The keys with the values each may hold. SaveConsent writes exactly these words, and leaves the
// consent key out while there is no answer.
std::vector<SmallSettings::Key> ConsentKeys() {
    return {{CONSENT_KEY, {"given", "refused"}}, {PRIVACY_KEY, {"required", "not-required", "unknown"}}};
}

// ---- the ads the primary SDK form hands out ---------------------------------------

class TestBanner : public BannerView, public std::enable_shared_from_this<TestBanner> {
public:
    // The height is in screen pixels; ShowBanner converts it to layer units when the banner is
    // drawn.
    TestBanner(std::weak_ptr<TestAdNetwork> network, float heightPixels)
        : _network(std::move(network)), _heightPixels(heightPixels) {}
    void SetEvents(Events events) override { _events = std::move(events); }
    void LoadAd() override {
        auto n = _network.lock();
        if (!n || _destroyed) return;
        // Captures itself weakly, so a pending load or refresh does not keep a released banner
        // alive.
        n->AfterLoad([self = weak_from_this()](bool filled) {
            auto b = self.lock();
            if (b) b->OnLoad(filled);
        });
    }
    float GetHeightInPixels() const override { return _heightPixels; }
    // Sets the flag first, so that a load or refresh still on its way finds it and stops, then
    // takes the drawn banner off the layer.
    void Destroy() override {
        _destroyed = true;
        if (auto n = _network.lock()) n->HideBanner();
    }

private:
    void OnLoad(bool filled) {
        auto n = _network.lock();
        // Checked again because Destroy may have come between the request and its answer.
        if (!n || _destroyed) return;
        if (filled) {
            // On a refresh the banner is usually drawn already, and ShowBanner then leaves it as
            // it is. A refresh without fill leaves it on screen too and only raises the failure.
            n->ShowBanner(_heightPixels);
            if (_events.onLoaded) _events.onLoaded();
        } else if (_events.onFailedToLoad) {
            _events.onFailedToLoad(AdError{3, "No fill."});
        }
        // The banner refreshes itself, as a phone's SDK does.
        n->After(BANNER_REFRESH_SECONDS, [self = weak_from_this()] {
            // Goes through LoadAd again, so each refresh counts as a load in the fill pattern, and
            // the next refresh is planned only once this one has been answered.
            if (auto b = self.lock()) b->LoadAd();
        });
    }

    std::weak_ptr<TestAdNetwork> _network;
    float _heightPixels;
    Events _events;
    bool _destroyed = false;
};

// An interstitial or rewarded ad: shown once, full screen.
template <class Base>
class TestFullScreenAd : public Base, public std::enable_shared_from_this<TestFullScreenAd<Base>> {
public:
    // The kind is shown as a line on the ad; the finished text replaces the countdown when it
    // reaches zero.
    TestFullScreenAd(std::weak_ptr<TestAdNetwork> network, std::string kind, std::string finishedText)
        : _network(std::move(network)), _kind(std::move(kind)), _finishedText(std::move(finishedText)) {}
    bool CanShowAd() const override { return !_shown && !_destroyed; }
    void SetEvents(FullScreenAdEvents events) override { _events = std::move(events); }
    // Only silences the ad: events and reward are held back from now on, but an ad already on
    // screen stays until the player closes it.
    void Destroy() override { _destroyed = true; }

protected:
    // Shared by both kinds of ad. In a full run the events come as opened, impression, paid, then
    // onFinished when the countdown ends, and closed after the player leaves.
    void ShowWith(std::function<void()> onFinished, bool rewarded) {
        auto n = _network.lock();
        if (!n || _destroyed) return;
        // The this-> is needed because the base class depends on the template parameter, so the
        // name would not be found without it.
        auto self = this->weak_from_this();
        // Makes a callable for one event member. The ad, its destroyed flag and the handler are
        // looked up when the event fires, not when it is made, so handlers set after Show still
        // count and a destroyed or released ad stays silent.
        auto raise = [self](auto member) {
            return [self, member](auto&&... args) {
                auto ad = self.lock();
                if (ad && !ad->_destroyed && ad->_events.*member) (ad->_events.*member)(args...);
            };
        };
        if (_shown) {
            // Raised through a timer, so that the caller never gets the failure inside its own
            // Show call.
            n->After(0, [raise] { raise(&FullScreenAdEvents::onFailed)(AdError{4, "the ad has already been shown"}); });
            return;
        }
        // Set before the network is asked, so CanShowAd is already false when any event arrives.
        _shown = true;
        TestAdNetwork::FullScreenShow show;
        show.kind = _kind;
        show.finishedText = _finishedText;
        show.rewarded = rewarded;
        show.onShown = [raise] {
            raise(&FullScreenAdEvents::onOpened)();
            raise(&FullScreenAdEvents::onImpression)();
            // A paid event of zero micros: the handler runs, but no revenue is reported.
            raise(&FullScreenAdEvents::onPaid)(0LL, std::string("USD"));
        };
        // The reward callback is not one of the events, so it repeats their test for a live,
        // undestroyed ad.
        show.onFinished = [self, onFinished] {
            auto ad = self.lock();
            if (ad && !ad->_destroyed && onFinished) onFinished();
        };
        show.onEnd = [raise](bool) { raise(&FullScreenAdEvents::onClosed)(); };
        if (!n->ShowFullScreen(std::move(show)))
            n->After(0, [raise] { raise(&FullScreenAdEvents::onFailed)(AdError{5, "another ad is on screen"}); });
    }

    std::weak_ptr<TestAdNetwork> _network;
    std::string _kind, _finishedText;
    FullScreenAdEvents _events;
    bool _shown = false;
    bool _destroyed = false;
};

class TestInterstitial : public TestFullScreenAd<InterstitialAd> {
public:
    using TestFullScreenAd::TestFullScreenAd;
    // Without a callback and not rewarded: the player can close it at any time without being
    // asked.
    void Show() override { ShowWith(nullptr, false); }
};

class TestRewarded : public TestFullScreenAd<RewardedAd> {
public:
    using TestFullScreenAd::TestFullScreenAd;
    void Show(std::function<void(const AdReward&)> onReward) override {
        // Passing true makes an early close ask first; the reward of amount 1 is given when the
        // countdown ends, not when the ad is closed.
        ShowWith(
            [onReward] {
                if (onReward) onReward(AdReward{"reward", 1});
            },
            true);
    }
};

// ---- the primary ad SDK --------------------------------------------------------------

class TestPrimaryAds : public AdService {
public:
    // A plain reference is enough: the network owns this object, and the timers that capture it
    // are run by that network.
    explicit TestPrimaryAds(TestAdNetwork& network) : _n(network) {}

    // This and the configuration and consent setters further down only note the last value told to
    // them; the video network's metadata is appended instead, so repeated keys are all kept.
    void SetRaiseAdEventsOnMainThread(bool onMainThread) override { _n._told.eventsOnMainThread = onMainThread; }

    // Has to run before the form can appear, since it is what sets formRequired. With info-error
    // nothing changes, so a privacy status stored earlier stays in force.
    void UpdateConsentInfo(const ConsentRequestParameters&, AdErrorHandler done) override {
        _n.After(0, [this, done] {
            if (_n.settings().consent == TestAdSettings::Consent::InfoError) {
                if (done) done(AdError{1, "consent information is not available (test ad network: consent=info-error)"});
                return;
            }
            _n.consentInfoUpdated = true;
            _n.privacyStatus = _n.settings().privacyOptions;
            // Any stored answer, a refusal included, means the form is not needed again.
            _n.formRequired = _n.settings().consent == TestAdSettings::Consent::Required && !_n.consentGiven;
            _n.SaveConsent();
            if (done) done(std::nullopt);
        });
    }

    // Ends with no error when no form is needed as well as after an answer, so success does not
    // tell whether the player was asked.
    void LoadAndShowConsentFormIfRequired(AdErrorHandler dismissed) override {
        _n.After(0, [this, dismissed] {
            if (_n.settings().consent == TestAdSettings::Consent::FormError) {
                if (dismissed) dismissed(AdError{2, "the consent form could not be loaded (test ad network: consent=form-error)"});
                return;
            }
            if (!_n.formRequired) {
                if (dismissed) dismissed(std::nullopt);
                return;
            }
            if (!_n.ShowConsentForm([this, dismissed] {
                    // Cleared for either answer, so a second call in the same run does not ask
                    // again.
                    _n.formRequired = false;
                    if (dismissed) dismissed(std::nullopt);
                }))
                if (dismissed) dismissed(AdError{4, "the consent form cannot be shown over another form or ad"});
        });
    }

    bool CanRequestAds() const override {
        switch (_n.settings().consent) {
            case TestAdSettings::Consent::NotRequired: return true;
            case TestAdSettings::Consent::Denied:
            case TestAdSettings::Consent::InfoError: return false;
            // It is having an answer that counts, not which one: after a refusal ads may still be
            // requested. With form-error this stays false unless an answer was stored before.
            default: return _n.consentGiven.has_value();
        }
    }

    PrivacyOptionsRequirementStatus GetPrivacyOptionsRequirementStatus() const override { return _n.privacyStatus; }

    // Opens the same form as the first question, and the new answer replaces the old one. The form
    // setting is tested before the status, so form-error is reported even where no options are
    // required.
    void ShowPrivacyOptionsForm(AdErrorHandler dismissed) override {
        _n.After(0, [this, dismissed] {
            if (_n.settings().consent == TestAdSettings::Consent::FormError) {
                if (dismissed) dismissed(AdError{2, "the privacy options form could not be loaded (test ad network: consent=form-error)"});
            } else if (_n.privacyStatus != PrivacyOptionsRequirementStatus::Required) {
                if (dismissed) dismissed(AdError{3, "privacy options are not required"});
            } else if (!_n.ShowConsentForm([dismissed] {
                           if (dismissed) dismissed(std::nullopt);
                       })) {
                if (dismissed) dismissed(AdError{4, "the privacy options form cannot be shown over another form or ad"});
            }
        });
    }

    void Initialize(std::function<void(const AdapterStatusMap&)> done) override {
        _n.After(0, [done] {
            AdapterStatusMap statuses;
            // Both adapters are always reported ready; the video SDK's own init-error setting does
            // not show here.
            statuses.push_back({TestAdNetwork::PARTNER_ADAPTER, {AdapterStatus::State::Ready, "Ready"}});
            statuses.push_back({TestAdNetwork::VIDEO_ADAPTER, {AdapterStatus::State::Ready, "Ready"}});
            if (done) done(statuses);
        });
    }

    void SetRequestConfiguration(const RequestConfiguration& c) override { _n._told.requestConfiguration = c; }
    void SetMediationCcpaConsent(bool consent) override { _n._told.ccpaConsent = consent; }
    void SetMediationGdprConsent(bool consent, const std::string& version) override {
        _n._told.gdprConsent = consent;
        _n._told.gdprMessageVersion = version;
    }
    void SetVideoNetworkConsentMetaData(const std::string& key, bool value) override {
        _n._told.videoNetworkMetaData.emplace_back(key, value);
    }

    AdSize AnchoredAdaptiveBannerSizePortraitFullWidth() override {
        // Converts pixels to dp at 160 dpi per dp: a screen 1080 pixels wide at 480 dpi gives 1080
        // * 160 / 480 = 360 dp. The height is a fixed 50 dp.
        return {int(std::lround(_n.screen().widthPixels * 160.0f / _n.DpiOrDefault())), 50};
    }

    std::shared_ptr<BannerView> CreateBanner(const std::string& adUnitId, AdSize size, AdPosition) override {
        if (adUnitId.empty()) engine::Log(engine::LogLevel::Warning, "test ads: a banner without an ad unit id never loads");
        // The way back from dp to pixels: 50 dp at 480 dpi is 50 * 480 / 160 = 150 pixels.
        const float heightPixels = std::round(float(size.heightDp) * _n.DpiOrDefault() / 160.0f);
        return std::make_shared<TestBanner>(_n.weak_from_this(), adUnitId.empty() ? 0 : heightPixels);
    }

    void LoadInterstitial(const std::string& adUnitId,
                          std::function<void(std::shared_ptr<InterstitialAd>, const std::optional<AdError>&)> done) override {
        Load<TestInterstitial>(adUnitId, "Interstitial", "Finished", std::move(done));
    }
    void LoadRewarded(const std::string& adUnitId,
                      std::function<void(std::shared_ptr<RewardedAd>, const std::optional<AdError>&)> done) override {
        Load<TestRewarded>(adUnitId, "Rewarded video: watch to the end for the reward", "Reward earned", std::move(done));
    }

private:
    // The type of the ad is the only thing that differs between the two loads. An empty unit id is
    // refused before AfterLoad, so it does not use up a step of the fill pattern.
    template <class Ad, class Done>
    void Load(const std::string& adUnitId, std::string kind, std::string finishedText, Done done) {
        if (adUnitId.empty()) {
            _n.After(0, [done] { if (done) done(nullptr, AdError{1, "the ad unit id is empty"}); });
            return;
        }
        _n.AfterLoad([this, kind, finishedText, done](bool filled) {
            if (!done) return;
            // The new ad gets a weak reference to the network, so an ad the game still holds does
            // not keep the network alive.
            if (filled) done(std::make_shared<Ad>(_n.weak_from_this(), kind, finishedText), std::nullopt);
            else done(nullptr, AdError{3, "No fill."});
        });
    }

    TestAdNetwork& _n;
};

// ---- the video ad SDK -----------------------------------------------------------------

class TestVideoAds : public VideoAdService {
public:
    enum Error { NOT_INITIALIZED = 1, INVALID_ARGUMENT = 2, NO_FILL = 3, NOT_READY = 4, ALREADY_SHOWING = 5, INTERNAL = 6 };

    explicit TestVideoAds(TestAdNetwork& network) : _n(network) {}

    void Initialize(const std::string& gameId, bool testMode, InitializationListener listener) override {
        _n._told.videoGameId = gameId;
        _n._told.videoTestMode = testMode;
        // A second call during a start joins the one under way and gets its result, which is
        // judged by the first call's game id. A call after the start has ended begins a new one.
        if (_state == State::Pending) {
            _initListeners.push_back(std::move(listener));
            return;
        }
        _state = State::Pending;
        _initListeners.push_back(std::move(listener));
        _n.After(0, [this, gameId] {
            // Exactly seven decimal digits: "1234567" passes, while "12345" and "123456a" fail.
            const bool validId = gameId.size() == 7 && std::all_of(gameId.begin(), gameId.end(), [](char c) {
                                     return c >= '0' && c <= '9';
                                 });
            std::string failure;
            if (_n.settings().videoInitFails) failure = "initialisation failed (test ad network: video=init-error)";
            else if (!validId) failure = "the game id must be 7 digits, got \"" + gameId + "\"";
            _state = failure.empty() ? State::Done : State::Failed;
            // Taken out of the member before any is called, since a listener may call Initialize
            // again and add to the list.
            auto listeners = std::move(_initListeners);
            _initListeners.clear();
            for (auto& l : listeners) {
                if (failure.empty() && l.onComplete) l.onComplete();
                // The code is picked from the failure text, so rewording the message about the
                // game id would turn INVALID_ARGUMENT into INTERNAL.
                if (!failure.empty() && l.onFailed) l.onFailed(failure.find("game id") != std::string::npos ? INVALID_ARGUMENT : INTERNAL, failure);
            }
            auto waiting = std::move(_waitingLoads);
            _waitingLoads.clear();
            // Runs with the state now settled: after a good start these loads go ahead, after a
            // failed one each is answered NOT_INITIALIZED.
            for (auto& [placement, l] : waiting) Load(placement, l);
        });
    }

    void Load(const std::string& placement, LoadListener listener) override {
        if (_state == State::Pending) {  // a load asked for before the start completes waits for it
            _waitingLoads.emplace_back(placement, std::move(listener));
            return;
        }
        if (_state != State::Done || placement.empty()) {
            // A missing placement takes precedence over a missing start when both apply.
            const int code = placement.empty() ? INVALID_ARGUMENT : NOT_INITIALIZED;
            const std::string message = placement.empty() ? "no placement id" : "the video ad service is not initialised";
            _n.After(0, [listener, placement, code, message] {
                if (listener.onFailed) listener.onFailed(placement, code, message);
            });
            return;
        }
        _n.AfterLoad([this, listener, placement](bool filled) {
            if (filled) {
                // A set, so loading a placement twice before showing it still allows one show.
                _loaded.insert(placement);
                if (listener.onLoaded) listener.onLoaded(placement);
            } else if (listener.onFailed) {
                listener.onFailed(placement, NO_FILL, "No fill.");
            }
        });
    }

    void Show(const std::string& placement, ShowListener listener) override {
        // Failures are put on a timer, so Show never calls its listener before it returns.
        auto fail = [this, listener, placement](int code, const std::string& message) {
            _n.After(0, [listener, placement, code, message] {
                if (listener.onFailed) listener.onFailed(placement, code, message);
            });
        };
        if (!_loaded.count(placement)) return fail(NOT_READY, "the placement \"" + placement + "\" is not ready");
        TestAdNetwork::FullScreenShow show;
        show.kind = "Video ad, placement \"" + placement + "\"";
        show.skippable = true;
        show.finishedText = "Video complete";
        show.onShown = [listener, placement] {
            if (listener.onStart) listener.onStart(placement);
        };
        show.onEnd = [listener, placement](bool finished) {
            // The network tells whether the countdown had ended when the ad was left; a skip
            // reports the same completion event with the state Skipped.
            if (listener.onComplete)
                listener.onComplete(placement, finished ? ShowCompletionState::Completed : ShowCompletionState::Skipped);
        };
        if (!_n.ShowFullScreen(std::move(show))) return fail(ALREADY_SHOWING, "another ad is on screen");
        // Used up only once the ad is really on screen: a show refused because another ad is up
        // leaves the placement ready for another try.
        _loaded.erase(placement);
    }

private:
    enum class State { NotStarted, Pending, Done, Failed };
    TestAdNetwork& _n;
    State _state = State::NotStarted;
    std::vector<InitializationListener> _initListeners;
    std::vector<std::pair<std::string, LoadListener>> _waitingLoads;
    std::set<std::string> _loaded;
};

}  // namespace

// ---- the network ---------------------------------------------------------------------------

std::shared_ptr<TestAdNetwork> TestAdNetwork::Create(TestAdSettings settings, std::filesystem::path dataDir) {
    // The network has to be owned by a shared_ptr, because its buttons, ads and ticker reach it
    // through weak_from_this.
    return std::shared_ptr<TestAdNetwork>(new TestAdNetwork(std::move(settings), std::move(dataDir)));
}

TestAdNetwork::TestAdNetwork(TestAdSettings settings, std::filesystem::path dataDir)
    : _settings(std::move(settings)),
      _consentKept(dataDir.empty() ? nullptr : SmallSettings::InFile(dataDir / CONSENT_FILE, ConsentKeys())) {
    // The services only store the reference here. Nothing may ask for weak_from_this during
    // construction, as no shared_ptr owns the object yet.
    _ads = std::make_unique<TestPrimaryAds>(*this);
    _video = std::make_unique<TestVideoAds>(*this);
    // Without a data folder there is no store yet, so this does nothing and the answer lasts for
    // the run, unless KeepConsentIn supplies a store.
    LoadConsent();
}

TestAdNetwork::~TestAdNetwork() {
    // What it drew goes with it; the ticker on the layer finds it gone.
    for (engine::ElementRef* view : {&_banner, &_consentForm})
        if (auto* e = view->Get()) e->Destroy();
    // No closing event is raised for an ad cut off this way; timers still waiting are dropped with
    // the network.
    if (_fullScreen)
        if (auto* e = _fullScreen->view.Get()) e->Destroy();
}

// Without a layer only the screen is noted: no ticker is added and no ad or form can be drawn.
// Attach once per layer, as each call adds a ticker and two of them would run the clock at double
// speed.
void TestAdNetwork::Attach(engine::Element* layer, const TestAdScreen& screen) {
    _screen = screen;
    if (!layer) return;
    _layer = layer->Self();
    layer->AddComponent<TestAdTicker>(weak_from_this());
}

void TestAdNetwork::SetScreen(const TestAdScreen& screen) {
    _screen = screen;
    const Vec2 size = _screen.size;
    if (auto* banner = _banner.Get(); banner && banner->image) {
        // Only the width follows the screen; the height stays as ShowBanner worked it out, and the
        // position puts the banner's lower edge on the bottom of the screen again.
        banner->image->size.x = size.x;
        banner->position = {0, -size.y / 2 + banner->image->size.y / 2};
        for (auto& child : banner->children())
            if (child->label) child->label->size.x = size.x - 20;
    }
    // What covers the whole screen covers the new one; its panels stay in the middle.
    if (auto* form = _consentForm.Get(); form && form->image) form->image->size = size;
    if (!_fullScreen) return;
    if (auto* view = _fullScreen->view.Get(); view && view->image) {
        view->image->size = size;
        // Must match the place ShowFullScreen gives the button. On a 720 by 1280 layer that is
        // (240, 500), which leaves the 200 wide button 20 units from the right edge.
        if (auto* close = view->Find("AdClose")) close->position = {size.x / 2 - 120, size.y / 2 - 140};
    }
    if (auto* question = _fullScreen->question.Get(); question && question->image) question->image->size = size;
}

void TestAdNetwork::After(double seconds, std::function<void()> fn) {
    // A delay of 0 or less is due at the next Tick. The running order number keeps timers due at
    // the same moment in the order they were added.
    _timers.push_back({_now + std::max(0.0, seconds), _timerOrder++, std::move(fn)});
}

void TestAdNetwork::AfterLoad(std::function<void(bool)> fn) {
    // The callback is dropped unanswered, so a banner in this mode never plans a refresh either.
    if (!_settings.loadDelay) return;  // loads never complete
    // The fill rate is met exactly and in a fixed pattern: load k brings an ad when
    // floor(k · rate) steps up.
    ++_loads;
    const double rate = std::clamp(_settings.fillRate, 0.0, 1.0);
    // At a rate of 0.5, load 1 gives floor(0.5) = 0 and stays empty, and load 2 gives floor(1) = 1
    // and is filled. The small addend keeps a product that should be whole from falling just below
    // it. The outcome is settled when the load is asked for, not when it is answered.
    const bool filled = std::floor(double(_loads) * rate + 1e-9) > std::floor(double(_loads - 1) * rate + 1e-9);
    After(*_settings.loadDelay, [fn, filled] { fn(filled); });
}

void TestAdNetwork::Tick(double dt) {
    _now += dt;
    // Retries only a save that failed; the tolerance absorbs rounding in the summed clock.
    if (_consentUnsaved && _now >= _consentRetryAt - 1e-9) SaveConsent();
    // The countdown stands still while the close question is open, and stops for good once the ad
    // has finished, so onFinished runs once.
    if (_fullScreen && !_fullScreen->finished && !_fullScreen->question) {
        _fullScreen->left -= dt;
        if (_fullScreen->left <= 1e-9) {
            _fullScreen->finished = true;
            _fullScreen->countdown->text = _fullScreen->show.finishedText;
            _fullScreen->closeText->text = "CLOSE";
            if (_fullScreen->show.onFinished) _fullScreen->show.onFinished();
        } else {
            // Rounded up, so 4.2 seconds left reads "Ends in 5 s" and the text never shows 0 while
            // the ad is still running.
            _fullScreen->countdown->text = "Ends in " + std::to_string(int(std::ceil(_fullScreen->left - 1e-9))) + " s";
        }
    }
    // Due timers are moved out before any of them runs, because a callback may call After and so
    // change the list. A timer added that way waits for the next Tick, even with a delay of 0.
    std::vector<Timer> due;
    for (auto it = _timers.begin(); it != _timers.end();) {
        if (it->due <= _now + 1e-9) {
            due.push_back(std::move(*it));
            it = _timers.erase(it);
        } else {
            ++it;
        }
    }
    // By due time first, then by the order they were added, so that after a long frame the
    // callbacks still run in the order they were meant to.
    std::sort(due.begin(), due.end(), [](const Timer& a, const Timer& b) {
        return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    for (auto& t : due) t.fn();
}

// The banner does not count: ads and forms may open above it.
bool TestAdNetwork::SomethingOnScreen() const { return _fullScreen.has_value() || bool(_consentForm); }

// Returns false, raising nothing, when there is no layer or an ad or form is already up; the
// callers turn that into their own error. On success the ad owns the slot until EndFullScreen.
bool TestAdNetwork::ShowFullScreen(FullScreenShow show) {
    engine::Element* layer = Layer();
    if (!layer || SomethingOnScreen()) return false;
    const Vec2 size = _screen.size;
    auto view = MakeImage("AdFullScreen", size, Color{0.07f, 0.08f, 0.12f, 1});
    layer->AddChild(view);
    const Color white{1, 1, 1, 1}, soft{0.75f, 0.78f, 0.85f, 1};
    AddLabel(view.get(), "AdTitle", BOLD_FONT, "TEST AD", 96, Color{1, 0.8f, 0.2f, 1}, {600, 120}, {0, 220});
    AddLabel(view.get(), "AdKind", BODY_FONT, show.kind, 34, white, {580, 100}, {0, 110});
    AddLabel(view.get(), "AdNote", BODY_FONT, "Made by the game's built-in test ad network.\nNothing is fetched.", 24, soft,
             {580, 80}, {0, 20});
    OnScreen on;
    on.countdown = AddLabel(view.get(), "AdCountdown", BOLD_FONT,
                            "Ends in " + std::to_string(int(std::ceil(_settings.adLength))) + " s", 44, white, {500, 70},
                            {0, -110});
    // An ad of no length starts out finished: it can be closed at once, and Tick will not count it
    // down.
    on.finished = _settings.adLength <= 0;
    if (on.finished) on.countdown->text = show.finishedText;
    // Only a skippable ad says SKIP. A rewarded one says CLOSE from the start, though closing it
    // early brings up the question.
    const char* caption = show.skippable && !on.finished ? "SKIP" : "CLOSE";
    on.closeText = AddButton(view.get(), "AdClose", caption, {200, 76}, Color{0.9f, 0.9f, 0.92f, 1},
                             Color{0.1f, 0.1f, 0.12f, 1}, {size.x / 2 - 120, size.y / 2 - 140},
                             [self = weak_from_this()] {
                                 if (auto n = self.lock()) n->OnFullScreenClose();
                             });
    // The back key presses it as a tap would: a skip, or the close once the ad has ended.
    if (auto* close = view->Find("AdClose"); close && close->button) close->button->isBack = true;
    on.left = _settings.adLength;
    on.view = view;
    auto onShown = show.onShown;
    // Tick calls onFinished only when a countdown ends, so an ad finished from the start has to
    // have it called here. Both callbacks are copied before show is moved away below.
    auto onFinished = on.finished ? show.onFinished : nullptr;
    on.show = std::move(show);
    _fullScreen = std::move(on);
    // One timer for both, so that a reward can never come before the opening event.
    After(0, [onShown, onFinished] {
        if (onShown) onShown();
        if (onFinished) onFinished();
    });
    return true;
}

void TestAdNetwork::EndFullScreen() {
    if (!_fullScreen) return;
    // What the callback needs is taken out first, since the reset below destroys the record that
    // holds it.
    const bool finished = _fullScreen->finished;
    auto onEnd = std::move(_fullScreen->show.onEnd);
    if (auto* e = _fullScreen->view.Get()) e->Destroy();
    _fullScreen.reset();
    // Runs at a later Tick, when the slot is already free, so a handler may show the next ad
    // straight away.
    After(0, [onEnd, finished] {
        if (onEnd) onEnd(finished);
    });
}

void TestAdNetwork::OnFullScreenClose() {
    if (!_fullScreen) return;
    OnScreen& on = *_fullScreen;
    // Only an unfinished rewarded ad asks first; the others end here, and finished tells onEnd
    // whether it was a skip.
    if (on.finished || !on.show.rewarded) return EndFullScreen();
    engine::Element* view = on.view.Get();
    // A question already open is left alone, so a repeated press does not stack a second one.
    if (!view || on.question) return;
    // Over the whole ad, so that nothing under it takes a tap while it is asked.
    auto question = MakeImage("AdCloseQuestion", _screen.size, Color{0, 0, 0, 0.6f});
    view->AddChild(question);
    auto panel = MakeImage("AdCloseQuestion Panel", {520, 300}, Color{0.96f, 0.96f, 0.97f, 1});
    question->AddChild(panel);
    const Color ink{0.12f, 0.13f, 0.16f, 1};
    AddLabel(panel.get(), "AdCloseQuestion Text", BOLD_FONT, CLOSE_QUESTION, 32, ink, {460, 120}, {0, 60});
    auto answer = [self = weak_from_this()](bool close) {
        if (auto n = self.lock()) n->AnswerCloseQuestion(close);
    };
    AddButton(panel.get(), "AdResume", "RESUME", {220, 76}, Color{0.16f, 0.42f, 0.85f, 1}, Color{1, 1, 1, 1},
              {115, -80}, [answer] { answer(false); });
    AddButton(panel.get(), "AdCloseVideo", "CLOSE", {220, 76}, Color{0.82f, 0.83f, 0.86f, 1}, ink, {-115, -80},
              [answer] { answer(true); });
    // The back key leaves the question as RESUME does: the video, and its reward, go on.
    if (auto* resume = panel->Find("AdResume"); resume && resume->button) resume->button->isBack = true;
    // From here on Tick holds the countdown, until AnswerCloseQuestion resets this reference.
    on.question = question;
}

// Resuming needs nothing more than the reset: the time left was not touched while the question was
// up. Closing ends the ad unfinished, so the reward callback is never called.
void TestAdNetwork::AnswerCloseQuestion(bool close) {
    if (!_fullScreen) return;
    if (auto* q = _fullScreen->question.Get()) q->Destroy();
    _fullScreen->question.Reset();
    if (close) EndFullScreen();  // else the ad goes on from where it stood
}

// Returns false when there is no layer or something else is on screen, and onAnswer is then not
// called. onAnswer must not be empty, because the timer that runs it does not check.
bool TestAdNetwork::ShowConsentForm(std::function<void()> onAnswer) {
    engine::Element* layer = Layer();
    if (!layer || SomethingOnScreen()) return false;
    auto form = MakeImage("ConsentForm", _screen.size, Color{0, 0, 0, 0.6f});
    layer->AddChild(form);
    auto panel = MakeImage("ConsentPanel", {580, 640}, Color{0.96f, 0.96f, 0.97f, 1});
    form->AddChild(panel);
    const Color ink{0.12f, 0.13f, 0.16f, 1};
    AddLabel(panel.get(), "ConsentTitle", BOLD_FONT, "Ads and your privacy", 38, ink, {520, 60}, {0, 260});
    AddLabel(panel.get(), "ConsentText", BODY_FONT,
             "VORTALUX is free and shows ads. In this game they come from a built-in test network: "
             "no ad is fetched and nothing about you leaves this device.\n\n"
             "May the ads be chosen for you? You can change your answer later in the settings.",
             25, ink, {520, 300}, {0, 70});
    auto answer = [self = weak_from_this(), onAnswer](bool given) {
        auto n = self.lock();
        if (!n) return;
        // The answer is stored and saved before the form goes, and onAnswer follows at a later
        // Tick, so whoever is waiting sees the new consent and a free screen.
        n->consentGiven = given;
        n->SaveConsent();
        if (auto* e = n->_consentForm.Get()) e->Destroy();
        n->_consentForm.Reset();
        n->After(0, onAnswer);
    };
    AddButton(panel.get(), "Consent Button", "CONSENT", {480, 84}, Color{0.16f, 0.42f, 0.85f, 1}, Color{1, 1, 1, 1},
              {0, -150}, [answer] { answer(true); });
    AddButton(panel.get(), "Do Not Consent Button", "DO NOT CONSENT", {480, 84}, Color{0.82f, 0.83f, 0.86f, 1}, ink,
              {0, -255}, [answer] { answer(false); });
    // The form's back is its dismissive answer: nothing is chosen for the player by leaving it.
    if (auto* refuse = panel->Find("Do Not Consent Button"); refuse && refuse->button) refuse->button->isBack = true;
    _consentForm = form;
    return true;
}

void TestAdNetwork::ShowBanner(float heightPixels) {
    engine::Element* layer = Layer();
    // A banner already up stays, which makes repeated loads harmless to it; a height that is not
    // above zero draws nothing.
    if (!layer || _banner || !(heightPixels > 0)) return;
    // Screen pixels to layer units: 150 pixels on a screen 1920 pixels high with a layer of 1280
    // gives 150 * 1280 / 1920 = 100. The max avoids dividing by zero before the screen is known.
    const float h = heightPixels * _screen.size.y / std::max(1.0f, _screen.heightPixels);
    auto banner = MakeImage("AdBanner", {_screen.size.x, h}, Color{0.98f, 0.86f, 0.24f, 1});
    banner->position = {0, -_screen.size.y / 2 + h / 2};
    // Under any full-screen ad or form already on screen.
    layer->AddChild(banner);
    banner->SetSiblingIndex(0);
    // The text size follows the height but does not go below 10: a banner 20 units high would give
    // 8 and gets 10.
    AddLabel(banner.get(), "AdBannerText", BOLD_FONT, "TEST AD  \xC2\xB7  banner of the built-in test ad network",
             std::max(10, int(h * 0.42f)), Color{0.15f, 0.12f, 0.05f, 1}, {_screen.size.x - 20, h}, {0, 0});
    _banner = banner;
}

void TestAdNetwork::HideBanner() {
    if (auto* e = _banner.Get()) e->Destroy();
    _banner.Reset();
}

// Replaces whatever store the constructor chose and reads the new one at once. Values found there
// overwrite those in memory; keys it lacks leave them as they are.
void TestAdNetwork::KeepConsentIn(ItemStorage& storage) {
    _consentKept = SmallSettings::InItem(storage, CONSENT_ITEM, ConsentKeys());
    LoadConsent();
}

void TestAdNetwork::LoadConsent() {
    if (!_consentKept) return;
    const SmallSettings::Loaded loaded = _consentKept->Load();
    if (!loaded.unread.empty()) engine::Log(engine::LogLevel::Warning, "test ads: " + loaded.unread + "; the consent is asked again");
    for (const auto& [number, line] : loaded.otherLines)
        engine::Log(engine::LogLevel::Warning, "test ads: line " + std::to_string(number) + " of " + _consentKept->Name() + ", " +
                      engine::QuotedOutsideText(line) + ", is none of " + _consentKept->KnownLines() + "; ignored");
    // A missing key leaves consentGiven empty, which keeps "not asked yet" apart from "refused".
    if (auto it = loaded.values.find(CONSENT_KEY); it != loaded.values.end()) consentGiven = it->second == "given";
    if (auto it = loaded.values.find(PRIVACY_KEY); it != loaded.values.end()) privacyStatus = PrivacyFrom(it->second);
}

// Called after each consent update and answer, and again from Tick after a failure. It always
// writes the current values, so a later success also covers an earlier failed save.
void TestAdNetwork::SaveConsent() {
    if (!_consentKept) return;
    SmallSettings::Values values{{PRIVACY_KEY, PrivacyText(privacyStatus)}};
    if (consentGiven) values[CONSENT_KEY] = *consentGiven ? "given" : "refused";
    const SmallSettings::Saved saved = _consentKept->Save(values);
    if (!saved.putAside.empty())
        engine::Log(engine::LogLevel::Warning, "test ads: " + _consentKept->Where() + " held what is no consent answer; kept aside as " +
                      saved.putAside + " before the answer is written");
    if (saved.kept) {
        // Logged only after a failure, to close the warning given then.
        if (_consentUnsaved) engine::Log(engine::LogLevel::Info, "test ads: the consent answer is kept in " + _consentKept->Where() + " now");
        _consentUnsaved = false;
        return;
    }
    // Tried again every second, as the saved game is, and said once.
    if (!_consentUnsaved)
        engine::Log(engine::LogLevel::Warning, "test ads: could not keep the consent answer in " + _consentKept->Where() + ": " + saved.why +
                      "; trying again");
    // Set after the test above, so that a run of failures warns once; a success clears it and a
    // later failure will warn again.
    _consentUnsaved = true;
    _consentRetryAt = _now + CONSENT_RETRY_SECONDS;
}

}  // namespace platform
