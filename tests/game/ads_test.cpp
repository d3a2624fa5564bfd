// The game's ad components against scripted fakes of both ad SDKs: the start sequence, the
// banner's height, the interstitial with its fallback video, and the rewarded videos.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "FakeAds.h"
#include "game/GameHost.h"
#include "game/save/SecurityPlayerPrefs.h"
#include "game/services/AdIds.h"
#include "game/services/GoogleMobileAdsScript.h"
#include "game/services/RewardedAdsScript.h"
#include "game/services/VideoAdsScript.h"
#include "platform/clock/Clock.h"
#include "engine/Log.h"
#include "platform/store/SettingsStore.h"

using platform::AdError;
using platform::AdService;
using State = platform::VideoAdService::ShowCompletionState;

namespace {

// The services' log, kept for the test to read.
class LogCapture {
public:
    LogCapture() { engine::SetLogSink([this](engine::LogLevel, const std::string& line) { lines.push_back(line); }); }
    ~LogCapture() { engine::SetLogSink(nullptr); }
    bool Has(const std::string& text) const {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
    std::vector<std::string> lines;
};

// Answers the fake through the start sequence up to the SDK's initialisation.
void AnswerConsent(fakes::FakeAdService& ads) {
    // The order matters: a clean answer here makes the component ask for the form, and dismissing
    // that form without an error leads on to initialisation. std::nullopt stands for no error in
    // both answers.
    ads.consentInfoDone(std::nullopt);
    ads.formDismissed(std::nullopt);
}

AdService::AdapterStatusMap TwoReadyAdapters() {
    return {{"first.Adapter", {AdService::AdapterStatus::State::Ready, ""}},
            {"second.Adapter", {AdService::AdapterStatus::State::Ready, ""}}};
}

}  // namespace

TEST(GoogleMobileAdsScript, FormRequiredAndAnsweredStartsTheSdkThenBannerAndInterstitialInOrder) {
    fakes::FakeAdService ads;
    GoogleMobileAdsScript adMob(ads);
    // A value no banner height can have, so the last check can tell that the callback has not run.
    float reported = -1;
    adMob.InitAds([&](float h) { reported = h; });
    // Exactly two calls so far: everything else has to wait for the consent answer.
    ASSERT_EQ(ads.calls, (std::vector<std::string>{"events on main thread", "update consent info"}));
    EXPECT_FALSE(ads.consentRequest.tagForUnderAgeOfConsent);
    EXPECT_EQ(ads.consentRequest.debugGeography, AdService::DebugGeography::EEA);
    EXPECT_EQ(ads.consentRequest.testDeviceHashedIds, ad_ids::TestDeviceIds());

    ads.consentInfoDone(std::nullopt);
    EXPECT_EQ(ads.calls.back(), "consent form");
    ads.formDismissed(std::nullopt);
    EXPECT_EQ(ads.calls.back(), "initialize");
    ads.initialized(TwoReadyAdapters());
    // The whole list is compared because the order is the rule under test. The request
    // configuration and the privacy flags must reach the SDK and the video network before the
    // first ad request, so no ad is asked for without them.
    EXPECT_EQ(ads.calls, (std::vector<std::string>{"events on main thread", "update consent info", "consent form",
                                                   "initialize", "request configuration", "ccpa true",
                                                   "gdpr true v1.0.0", "video network privacy.consent true",
                                                   "banner size", "create banner", "load interstitial"}));
    ASSERT_TRUE(ads.configuration);
    EXPECT_FALSE(ads.configuration->publisherFirstPartyIdEnabled);
    EXPECT_EQ(ads.configuration->testDeviceIds, adMob.testDeviceIds);
    ASSERT_TRUE(ads.banner);
    EXPECT_EQ(ads.banner->adUnitId, ad_ids::BannerAdUnitId());
    EXPECT_EQ(ads.banner->size.widthDp, ads.bannerSize.widthDp);
    EXPECT_EQ(ads.banner->position, AdService::AdPosition::Bottom);
    // Creating the banner also loads it, once. The load has only been requested, which is why no
    // height is reported below.
    EXPECT_EQ(ads.banner->loads, 1);
    EXPECT_EQ(ads.interstitialUnitIds, (std::vector<std::string>{ad_ids::InterstitialAdUnitId()}));
    EXPECT_EQ(reported, -1);  // no banner has loaded yet
}

TEST(GoogleMobileAdsScript, ConsentErrorsAndRefusedAdsEndTheSequenceWithoutAnyAd) {
    // One way for the start sequence to stop. The name labels failures, and answer plays the ad
    // service's side after InitAds.
    struct Case {
        const char* name;
        std::function<void(fakes::FakeAdService&)> answer;
        const char* logged;  // nullptr: nothing
    };
    const Case cases[] = {
        {"consent information error", [](auto& a) { a.consentInfoDone(AdError{1, "no network"}); }, "no network"},
        {"consent form error",
         [](auto& a) {
             a.consentInfoDone(std::nullopt);
             a.formDismissed(AdError{2, "form broke"});
         },
         "form broke"},
        {"ads not allowed",
         [](auto& a) {
             // Both consent answers are free of errors here, so this flag alone must stop the
             // sequence before "initialize". It is set first because the answers run the sequence
             // on at once.
             a.canRequestAds = false;
             AnswerConsent(a);
         },
         nullptr},
    };
    for (const auto& c : cases) {
        // A fresh capture and a fresh fake for each case, so a message or call from an earlier
        // case cannot satisfy a later check.
        LogCapture log;
        fakes::FakeAdService ads;
        GoogleMobileAdsScript adMob(ads);
        adMob.InitAds([](float) {});
        c.answer(ads);
        // Stopping before initialisation is what keeps out the banner and the interstitial too,
        // since both are requested from the initialised callback.
        EXPECT_EQ(std::count(ads.calls.begin(), ads.calls.end(), "initialize"), 0) << c.name;
        EXPECT_FALSE(ads.banner) << c.name;
        EXPECT_TRUE(ads.interstitialLoads.empty()) << c.name;
        EXPECT_FALSE(adMob.IsInterstitialLoaded()) << c.name;
        if (c.logged) {
            EXPECT_TRUE(log.Has(c.logged)) << c.name;
        }
        // The caller of a full-screen ad still goes on at once.
        int called = 0;
        adMob.ShowInterstitial([&] { ++called; });
        EXPECT_EQ(called, 1) << c.name;
    }
}

TEST(GoogleMobileAdsScript, AdapterStatesAreLoggedInTheMapsOrder) {
    LogCapture log;
    fakes::FakeAdService ads;
    GoogleMobileAdsScript adMob(ads);
    adMob.InitAds([](float) {});
    AnswerConsent(ads);
    // The names are given in reverse alphabetical order, so a container that sorts its keys would
    // swap the two lines. The "timeout" description is not part of the logged line.
    ads.initialized({{"zeta.ReadyAdapter", {AdService::AdapterStatus::State::Ready, ""}},
                     {"alpha.SlowAdapter", {AdService::AdapterStatus::State::NotReady, "timeout"}}});
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Adapter: zeta.ReadyAdapter is initialized.",
                                                   "Adapter: alpha.SlowAdapter not ready."}));
}

TEST(GoogleMobileAdsScript, InterstitialShowsOnceAndReloadsAfterItsEnd) {
    fakes::FakeAdService ads;
    GoogleMobileAdsScript adMob(ads);
    adMob.InitAds([](float) {});
    AnswerConsent(ads);
    ads.initialized(TwoReadyAdapters());

    // None loaded, no callback: nothing is called, a new load starts.
    adMob.ShowInterstitial(nullptr);
    // The first load came from the start sequence and the second from this show. The count grows
    // by one for each further load: 3 after the close below and 4 after the failed show.
    EXPECT_EQ(ads.interstitialLoads.size(), 2u);

    auto ad = ads.FillInterstitial();
    ASSERT_TRUE(adMob.IsInterstitialLoaded());
    int called = 0;
    // The callback is kept until the ad reports its end, so called stays 0 although the ad has
    // been shown.
    adMob.ShowInterstitial([&] { ++called; });
    EXPECT_EQ(ad->shows, 1);
    EXPECT_EQ(called, 0);
    // A second request while it is on screen goes on at once; the first keeps waiting.
    int second = 0;
    adMob.ShowInterstitial([&] { ++second; });
    EXPECT_EQ(second, 1);
    EXPECT_EQ(ad->shows, 1);
    EXPECT_FALSE(ad->destroyed);
    // The test plays the SDK here. One close event has to release the waiting caller, destroy the
    // used ad and request the next one.
    ad->events.onClosed();
    EXPECT_EQ(called, 1);
    EXPECT_TRUE(ad->destroyed);  // the one interstitial is replaced by a new load
    EXPECT_EQ(ads.interstitialLoads.size(), 3u);
    EXPECT_FALSE(adMob.IsInterstitialLoaded());

    // One that fails to show calls its waiting caller once, and a new one loads.
    auto failing = ads.FillInterstitial();
    called = 0;
    adMob.ShowInterstitial([&] { ++called; });
    failing->events.onFailed(AdError{5, "cannot show"});
    EXPECT_EQ(called, 1);
    EXPECT_EQ(ads.interstitialLoads.size(), 4u);
    // The test still holds the failed ad, so it can fire the event again after the component has
    // moved on. The callback was used up by the first event and must not run twice.
    failing->events.onFailed(AdError{5, "again"});  // a stray second event
    EXPECT_EQ(called, 1);

    // A failed load leaves none until the next show, which answers at once.
    ads.interstitialLoads.back()(nullptr, AdError{3, "No fill."});
    EXPECT_FALSE(adMob.IsInterstitialLoaded());
}

TEST(GoogleMobileAdsScript, PrivacyOptionsFollowTheConsentServiceAndAFormErrorIsLogged) {
    LogCapture log;
    fakes::FakeAdService ads;
    GoogleMobileAdsScript adMob(ads);
    using P = AdService::PrivacyOptionsRequirementStatus;
    // Only Required asks for the privacy option. Unknown is treated like NotRequired, so the
    // option stays hidden until the service has said that it is needed.
    for (auto [status, required] : {std::pair{P::Required, true}, {P::NotRequired, false}, {P::Unknown, false}}) {
        ads.privacy = status;
        EXPECT_EQ(adMob.IsPrivacyOptionRequired(), required);
    }
    adMob.ShowPrivacyOptionsForm();
    EXPECT_EQ(ads.calls.back(), "privacy options form");
    ads.privacyFormDismissed(AdError{7, "form is busy"});
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Error showing privacy options form with error: form is busy"}));
    adMob.ShowPrivacyOptionsForm();
    ads.privacyFormDismissed(std::nullopt);
    // A form dismissed without an error logs nothing, so the line from the first form remains the
    // only one.
    EXPECT_EQ(log.lines.size(), 1u);
}

// ---- through the controller ------------------------------------------------------------

class GameAdsTest : public ::testing::Test {
protected:
    // The host is destroyed while the store is still set, and the store is detached before the
    // fixture's member goes away.
    void TearDown() override {
        host.reset();
        SecurityPlayerPrefs::SetStore(nullptr);
    }
    // The host gets raw pointers to the two fakes. They are declared before it in the fixture, so
    // they are destroyed after it.
    void StartGame(const ScreenInfo& screen = {}) {
        SecurityPlayerPrefs::SetStore(&store);
        GameServices services;
        services.ads = &ads;
        services.videoAds = &video;
        host = std::make_unique<GameHost>(1, *platform::ParseIsoUtc("2026-12-23T09:00:00Z"), screen,
                                          std::chrono::seconds(0), services);
        host->Start();
    }
    Game& game() { return host->game(); }

    platform::MemorySettingsStore store;
    fakes::FakeAdService ads;
    fakes::FakeVideoAdService video;
    std::unique_ptr<GameHost> host;
};

TEST_F(GameAdsTest, TheFirstBannersHeightSetsBannerHeightOnceAndNoRefreshChangesIt) {
    StartGame(ScreenInfo{1080, 2400, 0, 0, 1080, 2400, 420});
    EXPECT_NEAR(game().metrics().BANNER_HEIGHT, 140.0f, 0.01);  // the estimate
    AnswerConsent(ads);
    ads.initialized(TwoReadyAdapters());
    ASSERT_TRUE(ads.banner);
    ads.banner->events.onLoaded();
    EXPECT_NEAR(game().metrics().BANNER_HEIGHT, 88.89f, 0.01);
    ads.banner->heightPixels = 300;
    ads.banner->events.onLoaded();  // a refresh
    EXPECT_NEAR(game().metrics().BANNER_HEIGHT, 88.89f, 0.01);
}

TEST_F(GameAdsTest, ABannerHeightTheScreenCannotHoldLeavesTheEstimate) {
    for (float height : {0.0f, -5.0f, 2401.0f}) {
        ads = fakes::FakeAdService{};
        ads.bannerHeightPixels = height;
        StartGame(ScreenInfo{1080, 2400, 0, 0, 1080, 2400, 420});
        AnswerConsent(ads);
        ads.initialized(TwoReadyAdapters());
        ads.banner->events.onLoaded();
        EXPECT_NEAR(game().metrics().BANNER_HEIGHT, 140.0f, 0.01) << height;
        host.reset();
    }
}

TEST_F(GameAdsTest, StartUpInitialisesTheVideoAdsAndLoadsTheFallbackVideoOnceReady) {
    StartGame();
    ASSERT_EQ(video.inits.size(), 1u);
    EXPECT_EQ(video.inits[0].gameId, ad_ids::VIDEO_GAME_ID_ANDROID);
    EXPECT_EQ(video.inits[0].testMode, ad_ids::VIDEO_TEST_MODE);
    // Initialisation has been requested but not answered, and a load sent now would come too
    // early. The completion below is what triggers the first one.
    EXPECT_TRUE(video.loads.empty());
    video.inits[0].listener.onComplete();
    EXPECT_EQ(video.LoadsOf("video"), 1);
}

TEST_F(GameAdsTest, ShowInterstitialFallsToTheVideoAndElseCallsBackAtOnce) {
    StartGame();
    int called = 0;
    game().ShowInterstitial([&] { ++called; });
    EXPECT_EQ(called, 1);  // neither ready
    // A caller may pass no callback. With no ad ready this must simply return.
    game().ShowInterstitial(nullptr);

    video.inits[0].listener.onComplete();
    video.Loaded("video");
    called = 0;
    game().ShowInterstitial([&] { ++called; });
    // The interstitial is still missing because consent was not answered, so the request falls
    // through to the loaded video.
    ASSERT_EQ(video.shows.size(), 1u);
    EXPECT_EQ(called, 0);
    video.shows[0].second.onComplete("video", State::Skipped);  // a skipped fallback video still ends the wait
    EXPECT_EQ(called, 1);
    // One load after initialisation and one after the finished show, so a video is on its way for
    // the next request.
    EXPECT_EQ(video.LoadsOf("video"), 2);

    // With an interstitial loaded, it comes first.
    AnswerConsent(ads);
    ads.initialized(TwoReadyAdapters());
    auto ad = ads.FillInterstitial();
    // Now both kinds are ready. The unchanged video count below shows that the video is only used
    // when there is no interstitial.
    video.Loaded("video");
    game().ShowInterstitial([&] { ++called; });
    EXPECT_EQ(ad->shows, 1);
    EXPECT_EQ(video.shows.size(), 1u);
}

TEST_F(GameAdsTest, VideoAdsLoadNothingBeforeTheirInitialisationAndNothingAfterItFailed) {
    StartGame();
    game().videoAds()->LoadAd();
    EXPECT_TRUE(video.loads.empty());
    video.inits[0].listener.onFailed(1, "broken");
    game().videoAds()->LoadAd();
    EXPECT_TRUE(video.loads.empty());
    EXPECT_FALSE(game().videoAds()->IsInitialized());
}

TEST_F(GameAdsTest, TheVideoPlacementIsLoadedOnlyByItsOwnLoadAndAFailedShowKeepsIt) {
    StartGame();
    video.inits[0].listener.onComplete();
    VideoAdsScript& v = *game().videoAds();
    video.loads.back().second.onLoaded("rewardedVideo");  // another placement's news
    EXPECT_FALSE(v.IsLoaded());
    video.Loaded("video");
    EXPECT_TRUE(v.IsLoaded());
    int called = 0;
    v.ShowAd([&] { ++called; });
    video.shows.back().second.onFailed("video", 4, "not ready");
    EXPECT_EQ(called, 1);
    EXPECT_TRUE(v.IsLoaded());
    EXPECT_EQ(video.LoadsOf("video"), 1);  // no new load after a failed show
}

// ---- rewarded videos ----------------------------------------------------------------------

TEST_F(GameAdsTest, RewardedAdsShowWhicheverIsReadyAndTellTheOutcomeAtMostOnce) {
    enum class Then { Nothing, RewardThenClose, CloseEarly, PrimaryFails, VideoCompleted, VideoSkipped,
                      VideoUndetermined, OtherPlacementCompleted, VideoFails };
    struct Case {
        const char* name;
        bool primaryReady, videoReady;
        Then then;
        std::vector<bool> outcomes;  // what the caller was told, in order
        int primaryShows, videoShows;
        int primaryReloads, videoReloads;  // new loads after the show
        bool loadedAfter;
    };
    const Case cases[] = {
        {"both ready: the primary ad, reward earned", true, true, Then::RewardThenClose, {true}, 1, 0, 1, 0, true},
        // A video shown is used up however it ended: the next one loads.
        {"only the video, completed", false, true, Then::VideoCompleted, {true}, 0, 1, 0, 1, false},
        {"only the video, skipped", false, true, Then::VideoSkipped, {false}, 0, 1, 0, 1, false},
        {"only the video, undetermined", false, true, Then::VideoUndetermined, {false}, 0, 1, 0, 1, false},
        {"closed early: no answer at all", true, false, Then::CloseEarly, {}, 1, 0, 1, 0, false},
        {"the primary ad fails to show", true, false, Then::PrimaryFails, {false}, 1, 0, 1, 0, false},
        {"neither ready: false at once", false, false, Then::Nothing, {false}, 0, 0, 0, 0, false},
        {"another placement's show-complete", false, true, Then::OtherPlacementCompleted, {false}, 0, 1, 0, 0, true},
        {"the video fails to show", false, true, Then::VideoFails, {false}, 0, 1, 0, 1, true},
    };
    StartGame();
    video.inits[0].listener.onComplete();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto button = engine::Element::Create("Watch Button");
        host->root()->AddChild(button);
        auto* rewarded = button->AddComponent<RewardedAdsScript>(game());
        const size_t rewardedLoads0 = ads.rewardedLoads.size();
        const int videoLoads0 = video.LoadsOf("rewardedVideo");
        rewarded->LoadAd();
        ASSERT_EQ(ads.rewardedLoads.size(), rewardedLoads0 + 1);
        ASSERT_EQ(video.LoadsOf("rewardedVideo"), videoLoads0 + 1);
        EXPECT_EQ(ads.rewardedUnitIds.back(), ad_ids::RewardedAdUnitId());
        std::shared_ptr<fakes::FakeRewarded> ad;
        if (c.primaryReady) ad = ads.FillRewarded();
        if (c.videoReady) video.Loaded("rewardedVideo");
        EXPECT_EQ(rewarded->IsLoaded(), c.primaryReady || c.videoReady);

        const size_t shows0 = video.shows.size(), rewardedLoads1 = ads.rewardedLoads.size();
        const int videoLoads1 = video.LoadsOf("rewardedVideo");
        std::vector<bool> told;
        rewarded->ShowAd([&](bool complete) { told.push_back(complete); });
        auto* shown = video.shows.size() > shows0 ? &video.shows.back().second : nullptr;
        auto listener = [&]() -> platform::VideoAdService::ShowListener& {
            EXPECT_TRUE(shown);
            static platform::VideoAdService::ShowListener none;
            return shown ? *shown : none;
        };
        switch (c.then) {
            case Then::Nothing: break;
            case Then::RewardThenClose:
                ad->onReward({"reward", 1});
                ad->events.onClosed();
                break;
            case Then::CloseEarly: ad->events.onClosed(); break;
            case Then::PrimaryFails: ad->events.onFailed(AdError{5, "cannot show"}); break;
            case Then::VideoCompleted: listener().onComplete("rewardedVideo", State::Completed); break;
            case Then::VideoSkipped: listener().onComplete("rewardedVideo", State::Skipped); break;
            case Then::VideoUndetermined: listener().onComplete("rewardedVideo", State::Unknown); break;
            case Then::OtherPlacementCompleted: listener().onComplete("video", State::Completed); break;
            case Then::VideoFails: listener().onFailed("rewardedVideo", 6, "internal"); break;
        }
        EXPECT_EQ(told, c.outcomes);
        EXPECT_EQ(ad ? ad->shows : 0, c.primaryShows);
        EXPECT_EQ(int(video.shows.size() - shows0), c.videoShows);
        EXPECT_EQ(int(ads.rewardedLoads.size() - rewardedLoads1), c.primaryReloads);
        EXPECT_EQ(video.LoadsOf("rewardedVideo") - videoLoads1, c.videoReloads);
        EXPECT_EQ(rewarded->IsLoaded(), c.loadedAfter);

        // The next show starts clean: a stale handler is never called.
        std::vector<bool> next;
        if (c.then == Then::CloseEarly) {
            rewarded->ShowAd([&](bool complete) { next.push_back(complete); });
            EXPECT_EQ(next, std::vector<bool>{false});
            EXPECT_TRUE(told.empty());
        }
        button->Destroy();
        host->Step();
    }
}

TEST_F(GameAdsTest, ARewardedShowAskedForWhileOneIsOnScreenAnswersFalseAndKeepsTheFirstsReward) {
    StartGame();
    auto button = engine::Element::Create("Watch Button");
    host->root()->AddChild(button);
    auto* rewarded = button->AddComponent<RewardedAdsScript>(game());
    rewarded->LoadAd();
    auto ad = ads.FillRewarded();
    std::vector<bool> first, second;
    rewarded->ShowAd([&](bool c) { first.push_back(c); });
    // The request is refused without replacing the stored handler. If it took the first one's
    // place, the reward below would go to the wrong caller.
    rewarded->ShowAd([&](bool c) { second.push_back(c); });
    EXPECT_EQ(second, std::vector<bool>{false});
    // The reward arrives after the refused request and still reaches the first caller, exactly
    // once.
    ad->onReward({"reward", 1});
    EXPECT_EQ(first, std::vector<bool>{true});
}

TEST_F(GameAdsTest, LoadsThatCompleteAfterThePopupHasGoneHaveNoEffect) {
    StartGame();
    video.inits[0].listener.onComplete();
    auto button = engine::Element::Create("Watch Button");
    host->root()->AddChild(button);
    button->AddComponent<RewardedAdsScript>(game())->LoadAd();
    // Both loads are still unanswered at this point, so their callbacks outlive the component that
    // made them.
    button->Destroy();
    host->Step();
    // Drops the test's own reference, which would otherwise keep the element and its component
    // alive.
    button.reset();
    // Made by hand so that the test can look at its event handlers afterwards.
    auto ad = std::make_shared<fakes::FakeRewarded>();
    ads.rewardedLoads.back()(ad, std::nullopt);  // would crash or subscribe if it reached the gone component
    video.Loaded("rewardedVideo");
    // An empty handler shows that nobody subscribed to the late ad.
    EXPECT_FALSE(ad->events.onClosed);
}
