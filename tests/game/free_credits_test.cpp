// The free-credits popup: its gifts with their countdowns, the watched video, and closing.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "PopupFakes.h"
#include "FakeAds.h"
#include "SpinFixture.h"
#include "engine/Audio.h"
#include "game/Utilities.h"
#include "game/widgets/Blink.h"
#include "game/widgets/Number.h"

namespace {

const char* kPast = "2026-12-23 08:00:00";  // an hour before the fixture's start

int SecondsShown(const std::string& text) {
    std::smatch m;
    static const std::regex form(R"((\d\d):(\d\d):(\d\d))");
    if (!std::regex_match(text, m, form)) return -1;
    return std::stoi(m[1]) * 3600 + std::stoi(m[2]) * 60 + std::stoi(m[3]);
}

int Played(const std::string& clip) {
    int n = 0;
    for (const auto& r : engine::Audio::History()) n += r.clip == clip;
    return n;
}

class FreeCredits : public SpinFixture {
protected:
    void TearDown() override {
        engine::Audio::SetClock(nullptr);
        SpinFixture::TearDown();
    }
    // Starts a game from a store holding credits, when given the two gift times, and whether
    // the player has agreed to review, then opens the popup through the main screen's
    // free-credit button.
    void Open(int64_t credit, const char* hourly = nullptr, const char* daily = nullptr, bool reviewed = false) {
        StartGame(1, [&] {
            SecurityPlayerPrefs::SetLong("Credit", credit);
            if (hourly) SecurityPlayerPrefs::SetString("hourly", hourly);
            if (daily) SecurityPlayerPrefs::SetString("daily", daily);
            if (reviewed) SecurityPlayerPrefs::SetString("isReview1.2.1", "True");
        });
        ASSERT_EQ(game->IsReviewed(), reviewed);
        engine::SetLogSink([this](engine::LogLevel, const std::string& line) {
            log.push_back(line);
        });
        ASSERT_TRUE(TapAtPlace("FreeCredit Button"));
        ASSERT_EQ(FreeCreditsPopupsOnScreen(), 1);
    }
    bool TapAtPlace(const std::string& name) { return engine::Input::Tap(*host->root(), name); }
    bool Interactable(const std::string& name) {
        auto* e = Find(name);
        return e && e->button && e->button->interactable;
    }
    std::string FreeCreditText() {
        auto* e = host->root()->FindPath("FreeView/BG/Popup/CreditBG/CreditNumber");
        return e && e->label ? e->label->text : "<none>";
    }
    std::string MainCredit() { return Text("CreditNumber"); }  // the main screen's comes first
    int LogLines(const std::string& part) {
        int n = 0;
        for (const auto& l : log) n += l.find(part) != std::string::npos;
        return n;
    }
    std::vector<std::string> log;
};

}  // namespace

TEST_F(FreeCredits, TheFirstOpeningAfterAFreshInstallCountsDownBothGifts) {
    Open(1000);
    EXPECT_FALSE(Interactable("HourlyButton"));
    EXPECT_FALSE(Interactable("DailyButton"));
    EXPECT_EQ(Find("HourlyButton")->button->disabledPicture, "Images/bt_gray");
    host->StepSeconds(1.5);
    const int hourly = SecondsShown(Text("HourlyTimer")), daily = SecondsShown(Text("DailyTimer"));
    EXPECT_GT(hourly, 0);
    EXPECT_LT(hourly, 5 * 60);
    EXPECT_GT(daily, 55 * 60);
    EXPECT_LT(daily, 60 * 60);
    EXPECT_EQ(FreeCreditText(), "1,000");
    EXPECT_FALSE(game->gifts().isHourly);
    EXPECT_FALSE(game->gifts().isDaily);
}

TEST_F(FreeCredits, AGiftWhoseTimeHasPassedIsReadyAtOnce) {
    Open(1000, kPast);
    EXPECT_EQ(Text("HourlyTimer"), "COLLECT NOW");  // built with "00:59:59", ready inside SetTimer
    EXPECT_TRUE(Interactable("HourlyButton"));
    EXPECT_TRUE(game->gifts().isHourly);
    EXPECT_FALSE(Interactable("DailyButton"));
}

TEST_F(FreeCredits, AGiftBecomesReadyWhileThePopupIsOpen) {
    Open(1000, "2026-12-23 09:00:02");
    game->mainScreen().freeCreditBlink->PauseBlink();
    EXPECT_FALSE(Interactable("HourlyButton"));
    EXPECT_EQ(Text("HourlyTimer"), "00:00:02");
    host->StepSeconds(1.2);
    EXPECT_EQ(Text("HourlyTimer"), "00:00:00");
    host->StepSeconds(1.0);
    EXPECT_EQ(Text("HourlyTimer"), "COLLECT NOW");
    EXPECT_TRUE(Interactable("HourlyButton"));
    EXPECT_TRUE(game->gifts().isHourly);
    EXPECT_FALSE(game->mainScreen().freeCreditBlink->isPaused);  // the main screen's glow resumed
}

TEST_F(FreeCredits, CollectingTheHourlyGift) {
    Open(1000, kPast);
    host->StepSeconds(0.5);  // a moment inside a clock second
    engine::Audio::ClearHistory();
    ASSERT_TRUE(TapAtPlace("HourlyButton"));
    EXPECT_EQ(MainCredit(), "1,150");  // at once
    EXPECT_EQ(SecurityPlayerPrefs::GetLong("Credit", 0), 1150);
    EXPECT_EQ(game->machine().credit(), 1150);
    EXPECT_EQ(Played("Sounds/button"), 1);
    EXPECT_FALSE(Interactable("HourlyButton"));
    EXPECT_EQ(Text("HourlyTimer"), "00:59:59");
    EXPECT_EQ(SecurityPlayerPrefs::GetString("hourly", ""), "2026-12-23 10:00:00");
    // The reminder of the next hourly gift: due when it is, the fraction of a second dropped.
    EXPECT_EQ(LogLines("hourly gift collected: 150 credits; reminder 1 in 3599 s"), 1);
    EXPECT_TRUE(game->IsRunningEffect());

    // The popup's display counts up while 30 coins fall on the free view.
    std::vector<engine::ElementPtr> coins;
    auto* freeView = Find("FreeView");
    ASSERT_TRUE(RunUntil([&] {
        for (auto& c : freeView->children())
            if (c->name() == "Coin" && std::find(coins.begin(), coins.end(), c) == coins.end()) coins.push_back(c);
        return FreeCreditText() == "1,150" && !game->IsRunningEffect() && coins.size() >= 30 &&
               std::none_of(freeView->children().begin(), freeView->children().end(),
                            [](auto& c) { return c->name() == "Coin"; });
    }, 10));
    EXPECT_EQ(coins.size(), 30u);
    EXPECT_EQ(MainCredit(), "1,150");
    EXPECT_TRUE(Interactable("DailyButton") == false);
}

TEST_F(FreeCredits, CollectingTheDailyGift) {
    Open(1000, nullptr, kPast);
    ASSERT_TRUE(TapAtPlace("DailyButton"));
    EXPECT_EQ(MainCredit(), "1,500");
    EXPECT_EQ(SecurityPlayerPrefs::GetLong("Credit", 0), 1500);
    EXPECT_EQ(SecurityPlayerPrefs::GetString("daily", ""), "2026-12-24 09:00:00");
    EXPECT_EQ(Text("DailyTimer"), "00:00:00");  // 24 h left: whole days are not shown
    EXPECT_EQ(LogLines("daily gift collected: 500 credits; reminder 2 in 86400 s"), 1);
    host->StepSeconds(1.1);
    EXPECT_EQ(Text("DailyTimer"), "23:59:58");  // 23:59:58.9 left
    EXPECT_FALSE(Interactable("DailyButton"));
}

TEST_F(FreeCredits, AGiftIsPaidOnceHoweverOftenItIsAskedFor) {
    Open(1000, kPast);
    engine::Audio::ClearHistory();
    // Twice in one frame: through the handler (a stale press) and through the button.
    game->OnHourlyCollect();
    game->OnHourlyCollect();
    EXPECT_FALSE(TapAtPlace("HourlyButton") && game->machine().credit() != 1150);
    EXPECT_EQ(game->machine().credit(), 1150);
    EXPECT_EQ(Played("Sounds/button"), 1);
    // Not due: nothing at all, not even a sound.
    engine::Audio::ClearHistory();
    game->OnDailyCollect();
    EXPECT_EQ(game->machine().credit(), 1150);
    EXPECT_TRUE(engine::Audio::History().empty());
    EXPECT_EQ(LogLines("daily gift collected"), 0);
}

TEST_F(FreeCredits, AGiftTimeFurtherAheadThanItsPeriodComesWithinItAndOneWithinStays) {
    // Collected at 12:00 by a clock that has since gone back three hours: one hour from now.
    Open(1000, "2026-12-23 13:00:00", "2026-12-24 08:00:00");
    host->StepSeconds(1.5);
    EXPECT_FALSE(Interactable("HourlyButton"));
    EXPECT_EQ(Text("HourlyTimer"), "00:59:58");
    EXPECT_EQ(SecurityPlayerPrefs::GetString("hourly", ""), "2026-12-23 10:00:00");
    // 23 hours ahead is within a day: it stays.
    EXPECT_EQ(Text("DailyTimer"), "22:59:58");
    EXPECT_EQ(SecurityPlayerPrefs::GetString("daily", ""), "2026-12-24 08:00:00");
}

TEST_F(FreeCredits, AStoredGiftTimeThatIsNoDateTimeTakesTheStartUpsDefault) {
    Open(1000, "yesterday", "12/23/2026");
    host->StepSeconds(1.5);
    EXPECT_FALSE(Interactable("HourlyButton"));
    EXPECT_LT(SecondsShown(Text("HourlyTimer")), 5 * 60);
    EXPECT_LT(SecondsShown(Text("DailyTimer")), 60 * 60);
    EXPECT_EQ(SecurityPlayerPrefs::GetString("hourly", ""), "2026-12-23 09:05:00");
}

TEST_F(FreeCredits, WatchingWithoutAReadyVideoShowsNotReadyOverThePopup) {
    Open(1000);
    engine::Audio::ClearHistory();
    ASSERT_TRUE(TapAtPlace("RewardAdsButton"));
    auto* alert = host->root()->FindPath("CoverView/AlertBG/Popup");
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->Find("Title")->label->text, "Not Ready");
    EXPECT_EQ(alert->Find("Body")->label->text, "Ad is not ready yet. Please try a little later.");
    EXPECT_EQ(alert->Find("Ok")->label->text, "OK");
    EXPECT_FALSE(TapAtPlace("Close"));  // the alert covers the popup
    ASSERT_TRUE(TapAtPlace("Ok Button"));
    EXPECT_EQ(Played("Sounds/button"), 2);
    host->Step();
    EXPECT_EQ(Find("AlertBG"), nullptr);
    EXPECT_EQ(FreeCreditsPopupsOnScreen(), 1);
    EXPECT_TRUE(TapAtPlace("Close"));  // usable again
}

TEST_F(FreeCredits, AVideoWatchedToTheEndPaysAfterTheEarnedCoinsAlert) {
    Open(200);
    engine::Audio::SetClock([this] { return host->loop().time(); });
    engine::Audio::ClearHistory();
    game->OnVideoFinished(true);  // the rewarded component's answer
    EXPECT_EQ(SecurityPlayerPrefs::GetLong("Credit", 0), 320);
    EXPECT_TRUE(game->EarnedVideoReward());
    auto* alert = host->root()->FindPath("CoverView/AlertBG/Popup");
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->Find("Title")->label->text, "EARNED COINS");
    EXPECT_EQ(alert->Find("Body")->label->text, "You've earned 120 coins.");
    EXPECT_EQ(alert->Find("Ok")->label->text, "COLLECT");
    EXPECT_EQ(MainCredit(), "200");  // the counters wait for COLLECT
    EXPECT_EQ(FreeCreditText(), "200");
    EXPECT_EQ(Played("Sounds/credit"), 0);
    host->StepSeconds(0.05);
    engine::Audio::Update();
    EXPECT_EQ(Played("Sounds/credit"), 0);
    host->StepSeconds(0.1);
    engine::Audio::Update();
    EXPECT_EQ(Played("Sounds/credit"), 1);  // 0.1 s after the reward

    engine::Audio::ClearHistory();
    ASSERT_TRUE(TapAtPlace("Ok Button"));
    EXPECT_EQ(MainCredit(), "320");
    std::vector<std::string> shown{FreeCreditText()};
    ASSERT_TRUE(RunUntil([&] {
        if (shown.back() != FreeCreditText()) shown.push_back(FreeCreditText());
        return FreeCreditText() == "320";
    }, 5));
    EXPECT_EQ(shown.front(), "200");
    EXPECT_GE(shown.size(), 3u);
    EXPECT_EQ(Played("Sounds/credit"), int(shown.size()) - 1);  // a sound per counting step

    // Closing after a video: no full-screen ad, the overlay goes with the panel.
    ASSERT_TRUE(TapAtPlace("Close"));
    host->Step();
    EXPECT_EQ(host->root()->FindPath("FreeView/BG"), nullptr);
    EXPECT_EQ(LogLines("ShowInterstitial"), 0);
}

TEST_F(FreeCredits, AVideoLeftBeforeItsEndOrAnsweringAfterThePopupPaysNothing) {
    Open(200);
    game->OnVideoFinished(false);
    EXPECT_EQ(game->machine().credit(), 200);
    EXPECT_EQ(Find("AlertBG"), nullptr);
    EXPECT_FALSE(game->EarnedVideoReward());

    ASSERT_TRUE(TapAtPlace("Close"));
    host->Step();
    ASSERT_EQ(FreeCreditsPopupsOnScreen(), 0);
    game->OnVideoFinished(true);
    host->Step();
    EXPECT_EQ(game->machine().credit(), 200);
    EXPECT_EQ(SecurityPlayerPrefs::GetLong("Credit", 0), 200);
    EXPECT_EQ(Find("AlertBG"), nullptr);
}

TEST_F(FreeCredits, ClosingWithoutAVideoAsksForTheFullScreenAd) {
    Open(1000);
    auto* bg = host->root()->FindPath("FreeView/BG");
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->children().front()->name(), "Loading");  // under the panel
    EXPECT_EQ(bg->children().front()->label->text, "LOADING...");
    ASSERT_TRUE(TapAtPlace("Close"));
    host->Step();
    // No ad can be shown, so the after-ad step ran at once and took the overlay.
    EXPECT_EQ(host->root()->FindPath("FreeView/BG"), nullptr);
    EXPECT_EQ(game->FreeCreditNumber(), nullptr);
    EXPECT_TRUE(TapAtPlace("Spin Button"));  // the main screen is usable again
}

TEST_F(FreeCredits, ClosingWithAnAdReadyShowsLoadingUntilTheAdIsOver) {
    fakes::FakeAdService ads;
    services.ads = &ads;
    Open(1000);
    ads.consentInfoDone(std::nullopt);
    ads.formDismissed(std::nullopt);
    ads.initialized({});
    auto ad = ads.FillInterstitial();
    ASSERT_TRUE(TapAtPlace("Close"));
    host->Step();
    EXPECT_EQ(ad->shows, 1);
    EXPECT_EQ(FreeCreditsPopupsOnScreen(), 0);  // the panel went first
    auto* loading = host->root()->FindPath("FreeView/BG/Loading");
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->label->text, "LOADING...");
    host->StepSeconds(1);
    EXPECT_NE(host->root()->FindPath("FreeView/BG/Loading"), nullptr);  // still, while the ad runs
    ASSERT_TRUE(ad->events.onClosed);
    ad->events.onClosed();
    host->Step();
    EXPECT_EQ(host->root()->FindPath("FreeView/BG"), nullptr);
    EXPECT_TRUE(TapAtPlace("Spin Button"));
}

TEST_F(FreeCredits, AReadyTimerFiringWhileThePopupClosesChangesNothingElse) {
    Open(1000, "2026-12-23 09:00:01");
    host->StepSeconds(0.99);
    ASSERT_TRUE(TapAtPlace("Close"));
    host->StepSeconds(2);
    EXPECT_EQ(FreeCreditsPopupsOnScreen(), 0);
    EXPECT_EQ(game->machine().credit(), 1000);
    // The gift is still there for the next opening.
    ASSERT_TRUE(TapAtPlace("FreeCredit Button"));
    EXPECT_TRUE(Interactable("HourlyButton"));
    EXPECT_EQ(Text("HourlyTimer"), "COLLECT NOW");
}

TEST_F(FreeCredits, TooFewCreditsForASpinOpenThePopupWithTheCredits) {
    Open(59);  // closed again below, then reopened by the spin button
    ASSERT_TRUE(TapAtPlace("Close"));
    host->Step();
    ASSERT_TRUE(TapAtPlace("Spin Button"));
    EXPECT_EQ(FreeCreditsPopupsOnScreen(), 1);
    EXPECT_EQ(FreeCreditText(), "59");
    EXPECT_FALSE(game->IsSpinning());
}

TEST_F(FreeCredits, AfterTheAdSometimesTheReviewPromptOrTheCrossPromotion) {
    struct Case {
        const char* what;
        int openCount;  // the stored count of starts, this one included
        bool reviewed;
        int playCount;
        int minReviews, maxReviews, minFetches, maxFetches;
    };
    const int closings = 300;
    const Case cases[] = {
        // About 5 in 100 closings ask for a review; none of a new or a reviewing player.
        {"a player of 51 spins", 0, false, 51, 5, 30, 0, 0},
        {"a player of 50 spins", 0, false, 50, 0, 0, 0, 0},
        {"a player who reviewed", 0, true, 500, 0, 0, 0, 0},
        // With more than five starts counted, about 3 in 10 closings look for the cross-promotion.
        {"six starts, reviewed", 6, true, 500, 0, 0, 60, 120},
        {"five starts", 5, true, 500, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingHttp http;
        services.http = &http;
        Open(1000, nullptr, nullptr, c.reviewed);
        SecurityPlayerPrefs::SetInt("OpenCount", c.openCount);
        game->machine().SetPlayCount(c.playCount);
        log.clear();
        http.urls.clear();
        int reviews = 0;
        for (int i = 0; i < closings; ++i) {
            if (i > 0) { ASSERT_TRUE(TapAtPlace("FreeCredit Button")); }
            ASSERT_TRUE(TapAtPlace("Close"));
            host->Step();
            if (ReviewPromptsOnScreen() == 1) {
                ++reviews;
                ASSERT_TRUE(TapAtPlace("Cancel Button"));
                host->Step();
            }
            ASSERT_EQ(FreeCreditsPopupsOnScreen(), 0);
        }
        // A fetch is counted where it shows: its request, or, where a build has no address
        // to ask, the line it logs under its name.
        int fetches = 0;
        for (const auto& url : http.urls) fetches += url.find("/cross/") != std::string::npos;
        fetches = std::max(fetches, LogLines("WWWBannerInfo"));
        EXPECT_GE(reviews, c.minReviews);
        EXPECT_LE(reviews, c.maxReviews);
        EXPECT_GE(fetches, c.minFetches);
        EXPECT_LE(fetches, c.maxFetches);
        host.reset();
        services = {};
    }
}

TEST_F(FreeCredits, ClosedWithTooFewCreditsForTheStakeTheMainScreenSaysWhatPlays) {
    enum class Then { Close, WatchVideo };
    struct Case {
        const char* what;
        int64_t credit;
        int bet, lines;
        Then then;
        const char* notice;  // nullptr: none
    };
    const Case cases[] = {
        {"a video is not enough", 39, 9, 20, Then::WatchVideo,
         "A SPIN AT 9 \u00d7 20 LINES NEEDS 180 CREDITS\nA LOWER BET OR FEWER LINES WILL PLAY"},
        {"closed at once", 139, 9, 20, Then::Close,
         "A SPIN AT 9 \u00d7 20 LINES NEEDS 180 CREDITS\nA LOWER BET OR FEWER LINES WILL PLAY"},
        {"one line", 2, 3, 1, Then::Close, "A SPIN AT 3 \u00d7 1 LINE NEEDS 3 CREDITS\nA LOWER BET OR FEWER LINES WILL PLAY"},
        {"the video pays the stake", 100, 9, 20, Then::WatchVideo, nullptr},
        {"no stake plays", 0, 9, 20, Then::Close, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartGame(1, [&] {
            SecurityPlayerPrefs::SetLong("Credit", c.credit);
            SecurityPlayerPrefs::SetInt("Bet", c.bet);
            SecurityPlayerPrefs::SetInt("Payline", c.lines);
        });
        ASSERT_TRUE(TapAtPlace("Spin Button"));
        ASSERT_EQ(FreeCreditsPopupsOnScreen(), 1);
        if (c.then == Then::WatchVideo) {
            game->OnVideoFinished(true);  // the rewarded component's answer
            ASSERT_TRUE(TapAtPlace("Ok Button"));
            host->StepSeconds(1);
        }
        ASSERT_TRUE(TapAtPlace("Close"));
        host->Step();
        ASSERT_EQ(FreeCreditsPopupsOnScreen(), 0);
        if (!c.notice) {
            EXPECT_EQ(Find("StakeNotice"), nullptr);
            host.reset();
            continue;
        }
        ASSERT_NE(Find("StakeNotice"), nullptr);
        EXPECT_EQ(Text("StakeNotice Text"), c.notice);
        // SPIN still opens the popup; closing it again shows one notice, not two.
        ASSERT_TRUE(TapAtPlace("Spin Button"));
        EXPECT_EQ(FreeCreditsPopupsOnScreen(), 1);
        EXPECT_FALSE(game->IsSpinning());
        ASSERT_TRUE(TapAtPlace("Close"));
        host->Step();
        EXPECT_EQ(CountOnScreen([](engine::Element& e) { return e.name() == "StakeNotice"; }), 1);
        // The notice goes by itself.
        host->StepSeconds(Game::STAKE_NOTICE_SECONDS + 0.1);
        EXPECT_EQ(Find("StakeNotice"), nullptr);
        host.reset();
    }
}

TEST_F(FreeCredits, AfterTheStakeNoticeALowerBetPlaysAndTheNoticeGoesWithTheSpin) {
    StartGame(1, [] {
        SecurityPlayerPrefs::SetLong("Credit", 139);
        SecurityPlayerPrefs::SetInt("Bet", 9);
        SecurityPlayerPrefs::SetInt("Payline", 20);
    });
    ASSERT_TRUE(TapAtPlace("Spin Button"));
    ASSERT_TRUE(TapAtPlace("Close"));
    host->Step();
    ASSERT_NE(Find("StakeNotice"), nullptr);
    ASSERT_TRUE(TapAtPlace("Bet Button"));  // 9 wraps to 1 credit a line: 20 a spin
    EXPECT_EQ(game->machine().TotalBet(), 20);
    ASSERT_TRUE(TapAtPlace("Spin Button"));
    EXPECT_TRUE(game->IsSpinning());
    host->Step();
    EXPECT_EQ(Find("StakeNotice"), nullptr);
}
