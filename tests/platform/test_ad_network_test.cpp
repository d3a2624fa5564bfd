// The built-in test ad network: its settings, consent form, loads on the game clock, banner,
// full-screen test ads and the video service's placements, driven frame by frame.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "DamagedItems.h"
#include "TestSupport.h"
#include "engine/FrameLoop.h"
#include "engine/Input.h"
#include "platform/ads/TestAdNetwork.h"
#include "platform/store/ItemStorage.h"
#include "engine/Log.h"

using platform::AdError;
using platform::AdService;
using platform::TestAdNetwork;
using platform::TestAdSettings;
using platform::VideoAdService;
using State = VideoAdService::ShowCompletionState;

namespace {

// A text that doesn't parse fails the test, with the text and the parser's message, but the test
// goes on with default settings instead of reading an empty optional. It is only for texts meant
// to be good; the refusal test calls Parse itself.
TestAdSettings Settings(const std::string& text) {
    std::string error;
    auto s = TestAdSettings::Parse(text, error);
    EXPECT_TRUE(s) << text << ": " << error;
    return s.value_or(TestAdSettings{});
}

// Each test gets its own folder, frame loop and scene, and Open may be called several times in one
// test to stand for several runs of the game. The folder is kept between those runs, so a consent
// answer written by one is found by the next. Nothing moves until Frames or Seconds steps the
// loop, so tests decide exactly how much game time passes.
class TestAdNetworkTest : public ::testing::Test {
protected:
    void SetUp() override { loop.MakeCurrent(); }
    // The network is let go first, while the layer it draws on, the loop and the folder still
    // exist.
    void TearDown() override { network.reset(); }

    // A network on a fresh layer; settings as --ads gives them ("" = the defaults).
    TestAdNetwork& Open(const std::string& settings = "", platform::TestAdScreen screen = {},
                        platform::ItemStorage* browserStorage = nullptr) {
        // Every run uses the same element names and Find searches from the scene's root, so the
        // previous layer is destroyed and a frame run before the new layer is added. A test that
        // looked up "ConsentForm" could otherwise meet the one from the run before.
        if (layer) layer->Destroy();
        loop.Step(1.0 / 60);
        layer = engine::Element::Create("ServiceView");
        loop.scene().root()->AddChild(layer);
        // The empty string skips the parser and takes the struct's own defaults. The assignment
        // also drops the fixture's hold on the previous network, so a reference returned by an
        // earlier Open must not be used after this.
        network = TestAdNetwork::Create(settings.empty() ? TestAdSettings{} : Settings(settings), dir.path());
        // The storage is handed over before Attach, so the network knows where its answer is kept
        // before it has a layer to draw on.
        if (browserStorage) network->KeepConsentIn(*browserStorage);
        network->Attach(layer.get(), screen);
        return *network;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) loop.Step(1.0 / 60);
    }
    // Rounds to the nearest whole frame, so a product that falls a hair short in floating point
    // doesn't lose one: 1.1 s is 66 frames, 3.2 s is 192, and 0 s runs none at all.
    void Seconds(double s) { Frames(int(s * 60 + 0.5)); }
    engine::Element* Find(const std::string& name) { return loop.scene().root()->Find(name); }
    bool Tap(const std::string& name) { return engine::Input::Tap(*loop.scene().root(), name); }
    std::string Text(const std::string& name) {
        auto* e = Find(name);
        return e && e->label ? e->label->text : "<none>";
    }
    // Returns the file's whole text, or an empty string when it can't be opened, so a missing file
    // fails a comparison instead of stopping the test.
    std::string ConsentFile() {
        std::ifstream in(dir.path() / TestAdNetwork::CONSENT_FILE);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Runs the consent steps as the game does; returns the form's answer (none: still open).
    // The answer is kept in the fixture, not on this call's stack: a form still open answers
    // later, when the player taps it, and the answer returned shows it then.
    std::optional<std::optional<AdError>>& GatherConsent(TestAdNetwork& n) {
        // The last run's answer is forgotten first, as the same field serves every call. A
        // reference kept from an earlier call therefore shows the newest answer, not the old one.
        consentAnswer.reset();
        auto* answer = &consentAnswer;
        // An error from the info update is itself the answer and the form is never asked for.
        // Otherwise the form step answers, at once if no form is needed or later when a button is
        // tapped.
        n.ads().UpdateConsentInfo({}, [&n, answer](const std::optional<AdError>& e) {
            if (e) *answer = e;
            else n.ads().LoadAndShowConsentFormIfRequired([answer](const std::optional<AdError>& d) { *answer = d; });
        });
        // Three frames let both steps run one after the other; a form that is needed is on screen
        // by then and the answer is still empty.
        Frames(3);
        return consentAnswer;
    }
    // Empty outside means no answer yet. Set outside and empty inside means the steps ended
    // without an error. Set on both levels holds the error. Hence the tests' pairs of checks,
    // first on the answer and then on *answer.
    std::optional<std::optional<AdError>> consentAnswer;  // GatherConsent's, once the form answered

    // Members are destroyed in reverse order, so the layer goes before the loop whose scene holds
    // it, and the folder outlasts them both.
    testsupport::TempDir dir;
    engine::FrameLoop loop;
    engine::ElementPtr layer;
    std::shared_ptr<TestAdNetwork> network;
};

}  // namespace

TEST(TestAdSettings, ParsesEveryKeyAndRefusesBadValuesWithOneLine) {
    // The fill rate is written in percent and kept as a fraction, so 25 becomes 0.25; the delay
    // and the length are kept as the seconds written.
    const TestAdSettings s = Settings("fill=25,delay=2.5,length=3,consent=denied,privacy=not-required,video=init-error");
    EXPECT_DOUBLE_EQ(s.fillRate, 0.25);
    EXPECT_EQ(s.loadDelay, 2.5);
    EXPECT_DOUBLE_EQ(s.adLength, 3);
    EXPECT_EQ(s.consent, TestAdSettings::Consent::Denied);
    EXPECT_EQ(s.privacyOptions, AdService::PrivacyOptionsRequirementStatus::NotRequired);
    EXPECT_TRUE(s.videoInitFails);
    // The delay is optional: "never" parses well and leaves it empty, which is not the same as a
    // delay of 0.
    EXPECT_FALSE(Settings("delay=never").loadDelay);
    const TestAdSettings defaults;
    EXPECT_DOUBLE_EQ(defaults.fillRate, 1.0);
    EXPECT_EQ(defaults.loadDelay, 1.0);
    EXPECT_EQ(defaults.consent, TestAdSettings::Consent::Required);

    // These cover numbers out of range on both sides, text and "nan" where a number belongs, a
    // missing value, unknown words and keys, a key without "=", and empty entries in the middle
    // and at the end of the list.
    const char* bad[] = {"fill=101", "fill=-1", "fill=lots", "delay=", "delay=1e9", "length=nan", "consent=maybe",
                         "privacy=yes", "video=broken", "colour=red", "fill", "fill=50,,delay=1", "fill=50,"};
    for (const char* text : bad) {
        // The string is new for each text, so a message left by the one before can't pass for this
        // one's.
        std::string error;
        EXPECT_FALSE(TestAdSettings::Parse(text, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
        EXPECT_EQ(error.find('\n'), std::string::npos) << text;
    }
}

TEST_F(TestAdNetworkTest, TheConsentFormComesOnceAndThePrivacyOptionsFormReopensIt) {
    TestAdNetwork& n = Open();
    // With no stored answer and no update made yet, the requirement is reported as unknown and not
    // guessed from the settings.
    EXPECT_EQ(n.ads().GetPrivacyOptionsRequirementStatus(), AdService::PrivacyOptionsRequirementStatus::Unknown);
    auto& answer = GatherConsent(n);
    EXPECT_FALSE(answer);  // the form waits for the player
    ASSERT_TRUE(Find("ConsentForm"));
    EXPECT_FALSE(n.ads().CanRequestAds());
    EXPECT_EQ(Text("Consent Button Text"), "CONSENT");
    EXPECT_EQ(Text("Do Not Consent Button Text"), "DO NOT CONSENT");
    ASSERT_TRUE(Tap("Consent Button"));
    Frames(2);
    // The variable refers to the fixture's field, so the tap's answer shows here without asking
    // again. It is set, and the next line finds no error in it.
    ASSERT_TRUE(answer);
    EXPECT_FALSE(*answer);
    EXPECT_FALSE(Find("ConsentForm"));
    EXPECT_TRUE(n.ads().CanRequestAds());
    EXPECT_EQ(ConsentFile(), "consent=given\nprivacy=required\n");

    // The next run remembers: no form, and the privacy options are known before any update.
    // The file, holding that answer already, is not written again.
    const auto file = dir.path() / TestAdNetwork::CONSENT_FILE;
    // The file's time is moved back an hour, so a second write would show even on a file system
    // with coarse time stamps. The time is then read back instead of computed, as the file system
    // may round what it was given.
    std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) - std::chrono::hours(1));
    const auto written = std::filesystem::last_write_time(file);
    TestAdNetwork& again = Open();
    EXPECT_EQ(again.ads().GetPrivacyOptionsRequirementStatus(), AdService::PrivacyOptionsRequirementStatus::Required);
    answer = GatherConsent(again);
    ASSERT_TRUE(answer);
    EXPECT_FALSE(*answer);
    EXPECT_FALSE(Find("ConsentForm"));
    EXPECT_EQ(std::filesystem::last_write_time(file), written) << "an unchanged answer was written again";

    // This form opens although an answer is stored, and the new answer replaces the old one in the
    // file while the privacy line stays.
    std::optional<std::optional<AdError>> dismissed;
    again.ads().ShowPrivacyOptionsForm([&](const std::optional<AdError>& e) { dismissed = e; });
    Frames(2);
    ASSERT_TRUE(Find("ConsentForm"));
    ASSERT_TRUE(Tap("Do Not Consent Button"));
    Frames(2);
    ASSERT_TRUE(dismissed);
    EXPECT_FALSE(*dismissed);
    EXPECT_EQ(ConsentFile(), "consent=refused\nprivacy=required\n");
}

TEST_F(TestAdNetworkTest, TheBrowserKeepsTheConsentAnswerInItsStorageNotInAFile) {
    platform::MemoryItemStorage items;
    // The answer is kept by reference and the form is still open here, so it fills in once the
    // button has been tapped below.
    auto& answer = GatherConsent(Open("", {}, &items));
    ASSERT_TRUE(Tap("Consent Button"));
    Frames(2);
    ASSERT_TRUE(answer);
    EXPECT_EQ(items.Get(TestAdNetwork::CONSENT_ITEM).text, "consent=given\nprivacy=required\n");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / TestAdNetwork::CONSENT_FILE));

    // The next visit remembers; a storage that refuses the write leaves the answer for this visit only.
    TestAdNetwork& again = Open("", {}, &items);
    EXPECT_EQ(again.ads().GetPrivacyOptionsRequirementStatus(), AdService::PrivacyOptionsRequirementStatus::Required);
    answer = GatherConsent(again);
    ASSERT_TRUE(answer);
    EXPECT_FALSE(Find("ConsentForm"));

    // A quota of 1 has no room for the answer, so the first write is refused. The item stays
    // absent, and no file is written in its place.
    platform::MemoryItemStorage full(1);
    answer = GatherConsent(Open("", {}, &full));
    ASSERT_TRUE(Find("ConsentForm"));
    ASSERT_TRUE(Tap("Do Not Consent Button"));
    Frames(2);
    EXPECT_FALSE(full.Get(TestAdNetwork::CONSENT_ITEM).text);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / TestAdNetwork::CONSENT_FILE));
    // Kept trying, as the saved game is: stored once the storage has room again.
    full.SetQuota(0);
    Seconds(2);
    EXPECT_EQ(full.Get(TestAdNetwork::CONSENT_ITEM).text, "consent=refused\nprivacy=required\n");
    // The count is taken after the stored text has been checked. Three more seconds without a
    // write show that the retries stop once one succeeds.
    const int writes = full.WriteCount();
    Seconds(3);
    EXPECT_EQ(full.WriteCount(), writes) << "written again once stored";
}

TEST_F(TestAdNetworkTest, ConsentOutcomesFollowTheSetting) {
    struct Case {
        const char* settings;
        bool infoError, formError, formShown, canRequestAds;
    };
    // The two error cases fail at different steps: "info-error" in the update, so the form step is
    // never reached, and "form-error" in the form step, after a good update. "denied" gives no
    // error and no form, yet ads may not be requested.
    const Case cases[] = {
        {"consent=info-error", true, false, false, false},
        {"consent=form-error", false, true, false, false},
        {"consent=denied", false, false, false, false},
        {"consent=not-required", false, false, false, true},
    };
    for (const auto& c : cases) {
        TestAdNetwork& n = Open(c.settings);
        bool infoError = false;
        std::optional<std::optional<AdError>> dismissed;
        n.ads().UpdateConsentInfo({}, [&](const std::optional<AdError>& e) {
            infoError = e.has_value();
            if (!e) n.ads().LoadAndShowConsentFormIfRequired([&](const std::optional<AdError>& d) { dismissed = d; });
        });
        Frames(3);
        EXPECT_EQ(infoError, c.infoError) << c.settings;
        // True only when the form step answered and its answer is an error. After an info error
        // the outer optional stays empty, so this is false as the table says.
        EXPECT_EQ(dismissed && *dismissed, c.formError) << c.settings;
        EXPECT_EQ(Find("ConsentForm") != nullptr, c.formShown) << c.settings;
        EXPECT_EQ(n.ads().CanRequestAds(), c.canRequestAds) << c.settings;
    }
}

TEST_F(TestAdNetworkTest, PrivacyOptionsThatAreNotRequiredAnswerAnError) {
    TestAdNetwork& n = Open("privacy=not-required,consent=not-required");
    GatherConsent(n);
    std::optional<std::optional<AdError>> dismissed;
    n.ads().ShowPrivacyOptionsForm([&](const std::optional<AdError>& e) { dismissed = e; });
    Frames(2);
    // The request is answered with an error rather than left unanswered, so a caller waiting for
    // the form to be dismissed still hears back.
    ASSERT_TRUE(dismissed && *dismissed);
    EXPECT_FALSE(Find("ConsentForm"));
}

TEST_F(TestAdNetworkTest, LoadsCompleteAfterTheirDelayOnTheGameClockAtTheFillRate) {
    TestAdNetwork& n = Open("delay=1,fill=50");
    std::vector<bool> filled;
    auto load = [&] {
        n.ads().LoadInterstitial("unit", [&](std::shared_ptr<platform::InterstitialAd> ad, const std::optional<AdError>& e) {
            filled.push_back(ad && !e);
        });
    };
    load();
    // A delay of 1 s is 60 frames. Nothing may come after 59 and the answer must be there after
    // 61, which leaves one frame on either side for rounding.
    Frames(59);
    EXPECT_TRUE(filled.empty());
    Frames(2);
    ASSERT_EQ(filled.size(), 1u);
    // At a fill rate of 50 every second load is filled, by turns and not by chance: the first
    // failed, so these three give true, false, true. The count runs on from the load before, and a
    // test can rely on the order.
    for (int i = 0; i < 3; ++i) load();
    Seconds(1.1);
    EXPECT_EQ(filled, (std::vector<bool>{false, true, false, true}));

    TestAdNetwork& never = Open("delay=never");
    bool answered = false;
    never.ads().LoadRewarded("unit", [&](auto, const auto&) { answered = true; });
    // Thirty seconds of game time are 1800 steps of the loop, not a real wait.
    Seconds(30);
    EXPECT_FALSE(answered);

    TestAdNetwork& noId = Open();
    std::optional<AdError> error;
    noId.ads().LoadInterstitial("", [&](auto, const std::optional<AdError>& e) { error = e; });
    // An empty unit id is refused within two frames, well before the default load delay of 1 s.
    Frames(2);
    EXPECT_TRUE(error);
}

TEST_F(TestAdNetworkTest, TheBannerIsFiftyDensityIndependentPixelsAtTheBottomAndRefreshes) {
    struct Case {
        platform::TestAdScreen screen;
        float heightPixels;
    };
    // A density-independent pixel is 1/160 inch, so 50 of them are 50 * dpi / 160 pixels: 131.25
    // at 420 dpi, drawn as 131, and 200 at 640 dpi. The last pair is the same screen in scene
    // units, 640 wide and as high as the pixels' proportions make it: 640 * 2400 / 1080 = 1422.22.
    const Case cases[] = {
        {{640, 1136, 0, {640, 1136}}, 50},                    // 0 dpi counts as 160
        {{1080, 2400, 420, {640, 1422.22f}}, 131},            // 131.25, whole pixels
        {{1440, 2560, 640, {640, 1137.78f}}, 200},
    };
    for (const auto& c : cases) {
        TestAdNetwork& n = Open("delay=0.5", c.screen);
        const auto size = n.ads().AnchoredAdaptiveBannerSizePortraitFullWidth();
        EXPECT_EQ(size.heightDp, 50);
        auto banner = n.ads().CreateBanner("unit", size, AdService::AdPosition::Bottom);
        int loaded = 0;
        platform::BannerView::Events events;
        events.onLoaded = [&] { ++loaded; };
        banner->SetEvents(events);
        banner->LoadAd();
        // Just past the load delay of 0.5 s, so the first load is in and no refresh has come yet.
        Seconds(0.6);
        EXPECT_EQ(loaded, 1);
        EXPECT_FLOAT_EQ(banner->GetHeightInPixels(), c.heightPixels);
        engine::Element* view = Find("AdBanner");
        ASSERT_TRUE(view);
        // Turns the banner's pixels into scene units. On the second screen 131 * 1422.22 / 2400
        // gives about 77.6.
        const float h = c.heightPixels * c.screen.size.y / c.screen.heightPixels;
        EXPECT_NEAR(view->image->size.y, h, 0.01);
        EXPECT_NEAR(view->image->size.x, c.screen.size.x, 0.01);
        // The scene's origin is the middle of the screen with y pointing up, and a position is the
        // element's centre. The banner therefore sits half its height above the bottom edge: on
        // the first screen -568 + 25 = -543.
        EXPECT_NEAR(view->position.y, -c.screen.size.y / 2 + h / 2, 0.01);
        EXPECT_NE(Text("AdBannerText").find("TEST AD"), std::string::npos);
        // Long enough for one refresh and too short for two; the test itself never calls LoadAd
        // again.
        Seconds(61);
        EXPECT_EQ(loaded, 2);  // refreshed by the network itself
        banner->Destroy();
        Frames(1);
        EXPECT_FALSE(Find("AdBanner"));
    }
}

TEST_F(TestAdNetworkTest, ARewardedAdRewardsOnlyAfterItsCountdownAndAnEarlyCloseAsksFirst) {
    enum class Answer { None, Close, Resume };
    struct Case {
        const char* name;
        double closeAfter;  // seconds after the show; 0: at the ad's first frame
        Answer answer;      // to the close question, asked only before the countdown's end
        bool rewarded;
    };
    // The ad lasts 3 s. Closing at 0 or 2 s comes before the end and brings the question; at 3.2 s
    // the countdown is over and the tap closes at once. The third row asks at 2 s, goes on, and
    // must still earn the reward.
    const Case cases[] = {{"closed at its first frame", 0, Answer::Close, false},
                          {"closed early", 2, Answer::Close, false},
                          {"close asked early, then watched to the end", 2, Answer::Resume, true},
                          {"watched", 3.2, Answer::None, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestAdNetwork& n = Open("delay=0,length=3");
        std::shared_ptr<platform::RewardedAd> ad;
        n.ads().LoadRewarded("unit", [&](auto a, const auto&) { ad = a; });
        Frames(1);
        ASSERT_TRUE(ad);
        std::vector<std::string> events;
        platform::FullScreenAdEvents e;
        e.onOpened = [&] { events.push_back("opened"); };
        e.onClosed = [&] { events.push_back("closed"); };
        e.onFailed = [&](const AdError&) { events.push_back("failed"); };
        ad->SetEvents(e);
        ad->Show([&](const platform::AdReward&) { events.push_back("reward"); });
        // The ad and its close button are in the scene as soon as Show returns. The first case
        // needs this, as it runs no frame before its tap.
        ASSERT_TRUE(Find("AdFullScreen"));
        ASSERT_TRUE(Find("AdClose"));  // there from the start
        EXPECT_NE(Text("AdTitle"), "<none>");
        EXPECT_FALSE(ad->CanShowAd());
        Seconds(c.closeAfter);
        ASSERT_TRUE(Tap("AdClose"));
        Frames(2);
        if (c.answer != Answer::None) {
            // Still on screen, asking; the countdown waits for the answer.
            ASSERT_TRUE(Find("AdFullScreen"));
            EXPECT_EQ(Text("AdCloseQuestion Text"), "Close the video? You will not get the reward.");
            EXPECT_FALSE(engine::Input::Tap(*loop.scene().root(), "AdClose"));  // the question covers it
            const std::string countdown = Text("AdCountdown");
            // About one second was left when the question came up at 2 s. Two seconds of waiting
            // would run the countdown out if it didn't stand still, so an unchanged text and no
            // reward show that it does.
            Seconds(2);
            EXPECT_EQ(Text("AdCountdown"), countdown);
            EXPECT_EQ(events, std::vector<std::string>{"opened"});
            ASSERT_TRUE(Tap(c.answer == Answer::Close ? "AdCloseVideo" : "AdResume"));
            Frames(2);
            EXPECT_FALSE(Find("AdCloseQuestion"));
            if (c.answer == Answer::Resume) {
                ASSERT_TRUE(Find("AdFullScreen"));
                // Roughly 1 s of the 3 is left after the close at 2 s, so 1.2 s passes the end.
                // The next tap then closes without a second question.
                Seconds(1.2);  // the rest of the countdown
                ASSERT_TRUE(Tap("AdClose"));
                Frames(2);
            }
        }
        EXPECT_FALSE(Find("AdFullScreen"));
        // The order counts: the reward comes before the close, so a game that reacts to the close
        // already knows whether it was earned. An early close still reports "closed", only without
        // a reward.
        const std::vector<std::string> want = c.rewarded ? std::vector<std::string>{"opened", "reward", "closed"}
                                                         : std::vector<std::string>{"opened", "closed"};
        EXPECT_EQ(events, want);
        // The same ad a second time: it has been shown.
        events.clear();
        // The reward callback may be null here because this Show ends in onFailed and never gets
        // as far as a reward.
        ad->Show(nullptr);
        Frames(1);
        EXPECT_EQ(events, std::vector<std::string>{"failed"});
    }
}

TEST_F(TestAdNetworkTest, AnInterstitialClosedBeforeItsEndClosesWithoutAQuestion) {
    TestAdNetwork& n = Open("delay=0,length=3");
    std::shared_ptr<platform::InterstitialAd> ad;
    n.ads().LoadInterstitial("unit", [&](auto a, const auto&) { ad = a; });
    Frames(1);
    ASSERT_TRUE(ad);
    ad->Show();
    Frames(2);
    // Two frames into a 3 s ad, a rewarded one would ask first. An interstitial has no reward to
    // lose, so the tap closes it.
    ASSERT_TRUE(Tap("AdClose"));
    Frames(2);
    EXPECT_FALSE(Find("AdCloseQuestion"));
    EXPECT_FALSE(Find("AdFullScreen"));
}

TEST_F(TestAdNetworkTest, AShowWhileAnotherAdIsOnScreenFails) {
    TestAdNetwork& n = Open("delay=0");
    std::shared_ptr<platform::InterstitialAd> first, second;
    n.ads().LoadInterstitial("unit", [&](auto a, const auto&) { first = a; });
    n.ads().LoadInterstitial("unit", [&](auto a, const auto&) { second = a; });
    Frames(1);
    ASSERT_TRUE(first && second);
    int failed = 0;
    platform::FullScreenAdEvents e;
    e.onFailed = [&](const AdError&) { ++failed; };
    // Only the second ad has listeners, so the one failure counted below must be its own. The
    // first ad stays on screen.
    second->SetEvents(e);
    first->Show();
    second->Show();
    Frames(1);
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(Text("AdKind"), "Interstitial");
}

TEST_F(TestAdNetworkTest, VideoPlacementsLoadAfterTheStartAndEndSkippedOrCompleted) {
    TestAdNetwork& n = Open("delay=0.5,length=2");
    std::vector<std::string> heard;
    VideoAdService::LoadListener load;
    load.onLoaded = [&](const std::string& p) { heard.push_back("loaded " + p); };
    load.onFailed = [&](const std::string& p, int, const std::string&) { heard.push_back("load failed " + p); };
    VideoAdService::ShowListener show;
    show.onStart = [&](const std::string& p) { heard.push_back("start " + p); };
    show.onComplete = [&](const std::string& p, State s) {
        // An end state that is neither completed nor skipped is written as " ?", so it fails the
        // comparison instead of passing unseen.
        heard.push_back("complete " + p + (s == State::Completed ? " completed" : s == State::Skipped ? " skipped" : " ?"));
    };
    show.onFailed = [&](const std::string& p, int, const std::string&) { heard.push_back("show failed " + p); };
    VideoAdService::InitializationListener init;
    init.onComplete = [&] { heard.push_back("initialized"); };

    // The frame after this load lets its failure be heard before the start begins, which fixes its
    // place at the head of the list.
    n.videoAds().Load("video", load);  // before the start: fails
    Frames(1);
    n.videoAds().Initialize("1234567", false, init);
    // Asked for before the start is complete, this load is held and not refused: "initialized"
    // comes first, then "loaded video" after the 0.5 s delay.
    n.videoAds().Load("video", load);  // while starting: waits for it
    Seconds(0.6);
    n.videoAds().Show("other", show);  // never loaded
    Frames(1);
    EXPECT_EQ(heard, (std::vector<std::string>{"load failed video", "initialized", "loaded video", "show failed other"}));

    heard.clear();
    n.videoAds().Show("video", show);
    Frames(1);
    EXPECT_EQ(Text("AdClose Text"), "SKIP");
    // One second into a video of two, the button still says SKIP, and the tap ends it as skipped
    // without the question a rewarded ad would ask.
    Seconds(1);
    Tap("AdClose");
    Frames(1);
    n.videoAds().Show("video", show);  // a shown placement must load again
    Frames(1);
    EXPECT_EQ(heard, (std::vector<std::string>{"start video", "complete video skipped", "show failed video"}));

    heard.clear();
    // One load is good for one show, so the placement is loaded anew before it is watched to the
    // end.
    n.videoAds().Load("video", load);
    Seconds(0.6);
    n.videoAds().Show("video", show);
    // Just past the video's 2 s the button has turned from SKIP to CLOSE, and the same tap now
    // counts as completed.
    Seconds(2.1);
    EXPECT_EQ(Text("AdClose Text"), "CLOSE");
    Tap("AdClose");
    Frames(1);
    EXPECT_EQ(heard, (std::vector<std::string>{"loaded video", "start video", "complete video completed"}));
}

TEST_F(TestAdNetworkTest, VideoStartFailsWhenSetToOrWithABadGameId) {
    // The first row fails by the setting although its id is the seven-digit one that works above;
    // the others fail by an id too short or too long. The first pair is spelled out because the
    // element type is deduced from it, and the braces after it rely on that.
    for (auto [settings, gameId] : {std::pair{"video=init-error", "1234567"}, {"", "123"}, {"", "12345678"}}) {
        TestAdNetwork& n = Open(settings);
        bool failed = false, complete = false;
        VideoAdService::InitializationListener init;
        init.onComplete = [&] { complete = true; };
        init.onFailed = [&](int, const std::string&) { failed = true; };
        n.videoAds().Initialize(gameId, true, init);
        Frames(2);
        EXPECT_TRUE(failed) << settings << " " << gameId;
        EXPECT_FALSE(complete);
    }
}

TEST_F(TestAdNetworkTest, InitialisationReportsTheNetworksTwoMediationAdapters) {
    TestAdNetwork& n = Open();
    AdService::AdapterStatusMap statuses;
    n.ads().Initialize([&](const AdService::AdapterStatusMap& s) { statuses = s; });
    Frames(1);
    // The size is asserted before the entries are read by index. Their order is part of the check:
    // the partner adapter, then the video one.
    ASSERT_EQ(statuses.size(), 2u);
    EXPECT_EQ(statuses[0].first, TestAdNetwork::PARTNER_ADAPTER);
    EXPECT_EQ(statuses[1].first, TestAdNetwork::VIDEO_ADAPTER);
}

// A consent file that is no regular file, or too large, is absent and said once: the form
// asks again, and the answer replaces it once it is moved aside whole. A line the network
// does not know is said with its number and text, never dropped without a word, and the file
// that held it is moved aside before the answer is written over it.
TEST_F(TestAdNetworkTest, AConsentFileThatIsNoRegularFileOrTooLargeIsAbsentAndBadLinesAreSaid) {
    namespace fs = std::filesystem;
    std::vector<std::string> log;
    // The sink writes into this test's own vector, so it is taken off at the end, before the
    // vector is gone.
    engine::SetLogSink([&](engine::LogLevel, const std::string& line) { log.push_back(line); });
    const fs::path file = dir.path() / TestAdNetwork::CONSENT_FILE;
    // What was moved aside from the consent file.
    auto aside = [&] {
        std::vector<fs::path> found;
        for (const auto& e : fs::directory_iterator(dir.path()))
            if (e.path().filename().string().rfind(std::string(TestAdNetwork::CONSENT_FILE) + ".damaged-", 0) == 0)
                found.push_back(e.path());
        return found;
    };
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* said;
        std::function<bool(const fs::path&)> keptWhole;
    };
    // Each row makes the obstacle, gives the words the log must hold, and checks that what was
    // moved aside is still the same thing. A plain open of a FIFO for reading waits for a writer,
    // so that row would hang a network that opened before looking. The folder has another inside,
    // to show that its contents moved with it.
    const Case cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, "is a FIFO, not a regular file",
         [](const fs::path& p) { return fs::is_fifo(p); }},
        {"a folder", [&] { fs::create_directories(file / "inside"); }, "is a folder, not a regular file",
         [](const fs::path& p) { return fs::is_directory(p / "inside"); }},
        {"a 3 GB sparse file",
         [&] {
             // The file begins with a good consent line, so only its size can make it count as
             // absent. 3 << 30 is 3221225472 bytes, more than a signed 32-bit number holds; being
             // sparse, it takes next to no disk space.
             std::ofstream(file) << "consent=given\n";
             fs::resize_file(file, 3ULL << 30);
         },
         "3221225472 bytes, more than the 65536", [](const fs::path& p) { return fs::file_size(p) == (3ULL << 30); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Empties the folder of the case before, whose answer would keep the form away and whose
        // moved file would be counted again.
        for (const auto& e : fs::directory_iterator(dir.path())) fs::remove_all(e.path());
        c.make();
        log.clear();
        TestAdNetwork& n = Open();
        // Counted straight after Open, so the message must come while the network starts, and only
        // once.
        int said = 0;
        for (const auto& line : log) said += line.find(c.said) != std::string::npos;
        EXPECT_EQ(said, 1);
        EXPECT_FALSE(GatherConsent(n));  // the form asks again
        ASSERT_TRUE(Find("ConsentForm"));
        ASSERT_TRUE(Tap("Consent Button"));
        Frames(2);
        EXPECT_TRUE(n.ads().CanRequestAds());
        EXPECT_EQ(ConsentFile(), "consent=given\nprivacy=required\n");
        const auto moved = aside();
        ASSERT_EQ(moved.size(), 1u);
        EXPECT_TRUE(c.keptWhole(moved[0])) << moved[0];
    }

    for (const auto& e : fs::directory_iterator(dir.path())) fs::remove_all(e.path());
    const std::string damaged = "consent=given\nprivacy=maybe\n\x1b[2Jwipe\nprivacy=not-required\n";
    std::ofstream(file) << damaged;
    log.clear();
    TestAdNetwork& n = Open();
    EXPECT_EQ(n.ads().GetPrivacyOptionsRequirementStatus(), AdService::PrivacyOptionsRequirementStatus::NotRequired);
    std::vector<std::string> bad;
    for (const auto& line : log)
        if (line.find("of test-ad-network.txt") != std::string::npos) bad.push_back(line);
    ASSERT_EQ(bad.size(), 2u);
    EXPECT_NE(bad[0].find("line 2 of test-ad-network.txt, \"privacy=maybe\", is none of"), std::string::npos) << bad[0];
    // The escape byte is logged as the four characters \x1B, so a terminal showing the log doesn't
    // act on it.
    EXPECT_NE(bad[1].find("line 3 of test-ad-network.txt, \"\\x1B[2Jwipe\""), std::string::npos) << bad[1];
    EXPECT_EQ(GatherConsent(n).has_value(), true);  // the stored answer holds: no form
    EXPECT_FALSE(Find("ConsentForm"));
    // The answer is written, the file that held the lines kept as it was.
    EXPECT_EQ(ConsentFile(), "consent=given\nprivacy=required\n");
    const auto moved = aside();
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(testsupport::ReadFile(moved[0]), damaged);
    engine::SetLogSink(nullptr);
}

// The browser's consent item, damaged, is copied aside before the answer replaces it; while
// no copy can be made the item is left as it is and the answer is kept trying.
TEST_F(TestAdNetworkTest, ADamagedConsentItemIsCopiedAsideBeforeTheAnswerIsWrittenOverIt) {
    const std::string damaged = "consent=refused\nprivacy=required\nconsent=perhaps\n";
    platform::MemoryItemStorage items;
    std::string why;
    ASSERT_EQ(items.Set(TestAdNetwork::CONSENT_ITEM, damaged, why), platform::ItemStorage::Result::Ok);
    // The quota is exactly what the item takes, key and text together, so there is no room for a
    // copy beside it.
    items.SetQuota(items.Get(TestAdNetwork::CONSENT_ITEM).text->size() + std::string(TestAdNetwork::CONSENT_ITEM).size());
    // The stored item says "required" and this setting says otherwise, so the network has a
    // changed answer to write and must deal with the damaged item first.
    TestAdNetwork& n = Open("privacy=not-required", {}, &items);
    EXPECT_TRUE(GatherConsent(n).has_value());  // the answer read from the item's good lines: no form
    EXPECT_FALSE(Find("ConsentForm"));
    // A refusal is an answer too: the stored consent is "refused" and ads may still be requested,
    // unlike with the "denied" setting. The bad third line doesn't undo the good first one.
    EXPECT_TRUE(n.ads().CanRequestAds());
    EXPECT_EQ(items.Get(TestAdNetwork::CONSENT_ITEM).text, damaged) << "written over without a copy";
    EXPECT_TRUE(testsupport::DamagedCopies(items, TestAdNetwork::CONSENT_ITEM).empty());

    items.SetQuota(0);
    // With room again, the retry makes the copy and then writes the answer, with no call from the
    // test.
    Seconds(2);
    EXPECT_EQ(items.Get(TestAdNetwork::CONSENT_ITEM).text, "consent=refused\nprivacy=not-required\n");
    const auto copies = testsupport::DamagedCopies(items, TestAdNetwork::CONSENT_ITEM);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(items.Get(copies[0]).text, damaged);
}

// Privacy options the consent service does not know yet are kept as such ("privacy=unknown")
// and read back as the network's own line: not said, not moved aside at the next start.
TEST_F(TestAdNetworkTest, AnAnswerKeptWithThePrivacyOptionsUnknownReadsBackAsOurs) {
    std::vector<std::string> log;
    engine::SetLogSink([&](engine::LogLevel, const std::string& line) { log.push_back(line); });
    GatherConsent(Open("privacy=unknown"));
    ASSERT_TRUE(Tap("Consent Button"));
    Frames(2);
    EXPECT_EQ(ConsentFile(), "consent=given\nprivacy=unknown\n");
    // Only what the second run says matters, so the first run's lines are dropped.
    log.clear();
    TestAdNetwork& again = Open("privacy=unknown");
    EXPECT_TRUE(GatherConsent(again).has_value());
    EXPECT_FALSE(Find("ConsentForm"));
    // The message after << is evaluated only when the check fails, so log[0] is read only if there
    // is a line.
    EXPECT_TRUE(log.empty()) << log[0];
    EXPECT_EQ(ConsentFile(), "consent=given\nprivacy=unknown\n");
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename().string().find(".damaged-"), std::string::npos) << e.path();
    engine::SetLogSink(nullptr);
}

// A phone turned while the network draws: the banner runs along the new screen's bottom and
// whatever covers the whole screen (the consent form, a full-screen ad) covers the new one, as
// a network that had started on it draws them.
TEST_F(TestAdNetworkTest, WhatItDrawsFollowsANewScreenAsOneStartedThereDrawsIt) {
    const platform::TestAdScreen portrait{1080, 2400, 420, {640, 1422.22f}};
    const platform::TestAdScreen landscape{2400, 1080, 420, {1422.22f, 640}};
    // A part that isn't on screen keeps its default value. Two runs that both drew nothing could
    // then agree, which is why the last check of the test wants a real banner height.
    struct Drawn { engine::Vec2 bannerSize, bannerAt, formSize, adSize, adCloseAt; };
    auto drawn = [&] {
        Drawn d;
        if (auto* e = Find("AdBanner")) { d.bannerSize = e->image->size; d.bannerAt = e->position; }
        if (auto* e = Find("ConsentForm")) d.formSize = e->image->size;
        if (auto* e = Find("AdFullScreen")) d.adSize = e->image->size;
        if (auto* e = Find("AdClose")) d.adCloseAt = e->position;
        return d;
    };
    // Plays one run and measures what it drew. The ad and the form are measured one after the
    // other, so the screen is turned twice: once with the ad up, then back, and again with the
    // form open. This returns a value, which gtest's ASSERT macros don't allow, so a missing ad is
    // recorded with EXPECT and stepped around.
    auto play = [&](TestAdNetwork& n, const std::function<void()>& turn, const std::function<void()>& back) {
        auto banner = n.ads().CreateBanner("unit", n.ads().AnchoredAdaptiveBannerSizePortraitFullWidth(),
                                           AdService::AdPosition::Bottom);
        banner->LoadAd();
        Seconds(0.6);
        std::shared_ptr<platform::InterstitialAd> ad;
        n.ads().LoadInterstitial("unit", [&](auto a, const auto&) { ad = a; });
        Seconds(0.6);
        EXPECT_TRUE(ad);
        if (ad) ad->Show();
        Frames(1);
        turn();
        Frames(1);
        Drawn d = drawn();
        if (ad) { EXPECT_TRUE(Tap("AdClose")); Frames(2); }
        back();
        EXPECT_FALSE(GatherConsent(n).has_value());  // the form is open
        turn();
        Frames(1);
        // The first measurement was taken before the form existed, so its form size is filled in
        // from this second one.
        d.formSize = drawn().formSize;
        // The banner is handed back with the measurements, so the caller goes on holding it after
        // the run.
        return std::pair{d, banner};
    };
    // One run starts upright and is turned while it draws. The other starts on the wide screen
    // with turns that do nothing, and its measurements are the standard for the first. An ad
    // length of 0 lets the close button work without a wait.
    auto [turned, b1] = play(Open("delay=0.5,length=0", portrait), [&] { network->SetScreen(landscape); },
                             [&] { network->SetScreen(portrait); });
    auto [started, b2] = play(Open("delay=0.5,length=0", landscape), [] {}, [] {});
    for (const auto& [what, a, b] : {std::tuple{"banner size", turned.bannerSize, started.bannerSize},
                                     std::tuple{"banner place", turned.bannerAt, started.bannerAt},
                                     std::tuple{"consent form", turned.formSize, started.formSize},
                                     std::tuple{"full-screen ad", turned.adSize, started.adSize},
                                     std::tuple{"its close button", turned.adCloseAt, started.adCloseAt}}) {
        EXPECT_NEAR(a.x, b.x, 0.01) << what;
        EXPECT_NEAR(a.y, b.y, 0.01) << what;
    }
    // Comparing the runs only shows that they agree. These two checks tie them to real values: the
    // form is as wide as the wide screen, 640 * 2400 / 1080 = 1422.22, and a banner was drawn.
    EXPECT_NEAR(started.formSize.x, 1422.22f, 0.01);
    EXPECT_GT(started.bannerSize.y, 0);
}
