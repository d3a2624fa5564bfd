// The game's ad components on the built-in test ad network, through the element tree: what a
// player sees and presses when the popups ask for a full-screen ad or a rewarded video.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/Input.h"
#include "game/GameHost.h"
#include "game/save/SecurityPlayerPrefs.h"
#include "game/services/GoogleMobileAdsScript.h"
#include "game/services/RewardedAdsScript.h"
#include "game/services/VideoAdsScript.h"
#include "platform/ads/TestAdNetwork.h"
#include "platform/store/SettingsStore.h"

namespace {

class AdsOnTestNetwork : public ::testing::Test {
protected:
    void TearDown() override {
        host.reset();
        network.reset();
        SecurityPlayerPrefs::SetStore(nullptr);
    }
    // The test network serves the primary ad service, the video ad service or both.
    enum Serves { BOTH, PRIMARY_ONLY, VIDEO_ONLY };
    void StartGame(const std::string& settings, Serves serves = BOTH) {
        SecurityPlayerPrefs::SetStore(&store);
        std::string error;
        auto parsed = platform::TestAdSettings::Parse(settings, error);
        ASSERT_TRUE(parsed) << error;
        network = platform::TestAdNetwork::Create(*parsed, dir.path());
        GameServices services;
        if (serves != VIDEO_ONLY) services.ads = &network->ads();
        if (serves != PRIMARY_ONLY) services.videoAds = &network->videoAds();
        host = std::make_unique<GameHost>(1, *platform::ParseIsoUtc("2026-12-23T09:00:00Z"), ScreenInfo{},
                                          std::chrono::seconds(0), services);
        network->Attach(host->serviceLayer(), {640, 1136, 0, host->metrics().WIN_SIZE});
        host->Start();
    }
    engine::Element* Find(const std::string& name) { return host->root()->Find(name); }
    bool Tap(const std::string& name) { return engine::Input::Tap(*host->root(), name); }
    bool TapAtPlace(const std::string& name) { return engine::Input::Tap(*host->root(), name); }
    // Something a player sees after pressing WATCH VIDEO: a video, or the alert that none is ready.
    bool AnswerOnScreen() { return Find("AdFullScreen") || Find("AlertBG"); }
    std::string Text(const std::string& name) {
        auto* e = Find(name);
        return e && e->label ? e->label->text : "<none>";
    }
    Game& game() { return host->game(); }

    testsupport::TempDir dir;
    platform::MemorySettingsStore store;
    std::shared_ptr<platform::TestAdNetwork> network;
    std::unique_ptr<GameHost> host;
};

}  // namespace

TEST_F(AdsOnTestNetwork, AnInterstitialHoldsItsCallerUntilThePlayerClosesItThenTheNextOneLoads) {
    StartGame("consent=not-required,length=2");
    host->StepSeconds(1.5);
    ASSERT_TRUE(Find("AdBanner"));
    EXPECT_FLOAT_EQ(game().metrics().BANNER_HEIGHT, 50);  // 50 pixels on a 1136-pixel screen of 1136 units
    int called = 0;
    game().ShowInterstitial([&] { ++called; });
    host->Step();
    ASSERT_TRUE(Find("AdFullScreen"));
    EXPECT_EQ(Text("AdKind"), "Interstitial");
    int second = 0;
    game().ShowInterstitial([&] { ++second; });  // asked again while it is on screen: the video cannot show
    host->Step();
    EXPECT_EQ(second, 1);
    host->StepSeconds(3);
    EXPECT_EQ(called, 0);
    ASSERT_TRUE(Tap("AdClose"));
    host->StepSeconds(0.1);
    EXPECT_EQ(called, 1);
    EXPECT_FALSE(Find("AdFullScreen"));
    EXPECT_TRUE(Find("AdBanner"));
    host->StepSeconds(1.1);
    EXPECT_TRUE(game().adMob()->IsInterstitialLoaded());
}

TEST_F(AdsOnTestNetwork, WithoutConsentForAdsTheFallbackVideoStandsInAndItsSkipEndsTheWait) {
    StartGame("consent=denied");
    host->StepSeconds(1.5);
    EXPECT_FALSE(Find("AdBanner"));
    EXPECT_FALSE(game().adMob()->IsInterstitialLoaded());
    ASSERT_TRUE(game().videoAds()->IsLoaded());
    int called = 0;
    game().ShowInterstitial([&] { ++called; });
    host->Step();
    ASSERT_TRUE(Find("AdFullScreen"));
    EXPECT_EQ(Text("AdClose Text"), "SKIP");
    ASSERT_TRUE(Tap("AdClose"));
    host->StepSeconds(0.1);
    EXPECT_EQ(called, 1);
    EXPECT_FALSE(game().videoAds()->IsLoaded());  // loading again
    host->StepSeconds(1.1);
    EXPECT_TRUE(game().videoAds()->IsLoaded());
}

TEST_F(AdsOnTestNetwork, ARewardedVideoPaysOnlyWhenWatchedToTheEnd) {
    StartGame("consent=not-required,length=3");
    auto button = engine::Element::Create("Watch Button");
    host->root()->AddChild(button);
    auto* rewarded = button->AddComponent<RewardedAdsScript>(game());
    rewarded->LoadAd();
    EXPECT_FALSE(rewarded->IsLoaded());
    host->StepSeconds(1.1);
    ASSERT_TRUE(rewarded->IsLoaded());

    std::vector<bool> told;
    rewarded->ShowAd([&](bool complete) { told.push_back(complete); });
    host->Step();
    EXPECT_NE(Text("AdKind").find("Rewarded"), std::string::npos);
    host->StepSeconds(1);
    ASSERT_TRUE(Tap("AdClose"));  // closed early, and the close confirmed: no answer, no reward
    host->Step();
    ASSERT_TRUE(Tap("AdCloseVideo"));
    host->StepSeconds(0.1);
    EXPECT_FALSE(Find("AdFullScreen"));
    EXPECT_TRUE(told.empty());

    host->StepSeconds(1.1);  // the next primary ad has loaded meanwhile
    rewarded->ShowAd([&](bool complete) { told.push_back(complete); });
    host->StepSeconds(3.2);
    EXPECT_EQ(told, std::vector<bool>{true});  // earned when the countdown ran out
    EXPECT_EQ(Text("AdCountdown"), "Reward earned");
    EXPECT_EQ(Text("AdClose Text"), "CLOSE");
    ASSERT_TRUE(Tap("AdClose"));
    host->StepSeconds(0.1);
    EXPECT_EQ(told, std::vector<bool>{true});
}

TEST_F(AdsOnTestNetwork, NoAdWhenLoadsNeverCompleteAndTheCallerGoesOnAtOnce) {
    StartGame("consent=not-required,delay=never");
    host->StepSeconds(5);
    EXPECT_FALSE(Find("AdBanner"));
    EXPECT_FLOAT_EQ(game().metrics().BANNER_HEIGHT, 100);  // the estimate stays
    int called = 0;
    game().ShowInterstitial([&] { ++called; });
    EXPECT_EQ(called, 1);
    auto button = engine::Element::Create("Watch Button");
    host->root()->AddChild(button);
    auto* rewarded = button->AddComponent<RewardedAdsScript>(game());
    rewarded->LoadAd();
    host->StepSeconds(2);
    std::vector<bool> told;
    rewarded->ShowAd([&](bool complete) { told.push_back(complete); });
    EXPECT_EQ(told, std::vector<bool>{false});
}

TEST_F(AdsOnTestNetwork, WatchVideoAfterASkippedVideoShowsTheNextVideoOrSaysThatNoneIsReady) {
    StartGame("consent=not-required,length=3", VIDEO_ONLY);
    ASSERT_TRUE(TapAtPlace("FreeCredit Button"));
    host->StepSeconds(1.1);  // the popup's video has loaded
    ASSERT_TRUE(TapAtPlace("RewardAdsButton"));
    host->Step();
    ASSERT_TRUE(Find("AdFullScreen"));
    EXPECT_EQ(Text("AdClose Text"), "SKIP");
    ASSERT_TRUE(TapAtPlace("AdClose"));
    host->StepSeconds(0.1);
    ASSERT_FALSE(Find("AdFullScreen"));
    EXPECT_FALSE(Find("AlertBG"));  // a skip earns nothing and says nothing

    // At once: the next video is still loading, and the press says so.
    ASSERT_TRUE(TapAtPlace("RewardAdsButton"));
    host->StepSeconds(0.1);
    EXPECT_TRUE(AnswerOnScreen());
    auto* title = host->root()->FindPath("CoverView/AlertBG/Popup/Title");
    ASSERT_TRUE(title && title->label);
    EXPECT_EQ(title->label->text, "Not Ready");
    ASSERT_TRUE(TapAtPlace("Ok Button"));
    host->StepSeconds(1.1);

    // Once it has loaded, the next press shows it and it pays when watched to the end.
    const int64_t before = game().machine().credit();
    ASSERT_TRUE(TapAtPlace("RewardAdsButton"));
    host->StepSeconds(3.2);
    ASSERT_TRUE(Find("AdFullScreen"));
    ASSERT_TRUE(TapAtPlace("AdClose"));
    host->StepSeconds(0.1);
    EXPECT_EQ(game().machine().credit(), before + Game::AD_REWARD);
    EXPECT_TRUE(Find("AlertBG"));  // "EARNED COINS"
}
