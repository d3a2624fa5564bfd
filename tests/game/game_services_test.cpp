// The game reaches the outside world only through the services its host hands it: a test
// hands in fakes and sees what the game asked of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SpinFixture.h"
#include "engine/FrameLoop.h"
#include "game/Utilities.h"
#include "game/popups/Popup.h"

namespace {

// A device that remembers what it was asked.
class CallRecordingDevice : public platform::Device {
public:
    std::vector<std::string> calls;
    bool OpenURL(const std::string& url) override {
        calls.push_back("open " + url);
        return true;
    }
    void KeepScreenAwake(bool awake) override { calls.push_back(awake ? "awake" : "may sleep"); }
    void OpenNotificationSettings() override { calls.push_back("notification settings"); }
};

// A games service that is signed in and records its screens.
class SignedInGames : public platform::NullGamesService {
public:
    std::vector<std::string> calls;
    bool Present() const override { return true; }
    void Authenticate(std::function<void(SignInStatus)> done) override {
        calls.push_back("sign-in");
        if (done) done(SignInStatus::Success);
    }
    bool IsAuthenticated() const override { return true; }
    void ShowLeaderboardUI(const std::string& id) override { calls.push_back("leaderboard " + id); }
    void ShowAchievementsUI() override { calls.push_back("achievements"); }
};

}  // namespace

TEST_F(SpinFixture, FakeServicesHandedToTheHostAreTheOnesTheGameUses) {
    CallRecordingDevice device;
    SignedInGames games;
    services.device = &device;
    services.games = &games;
    StartGame(1);
    EXPECT_EQ(games.calls, (std::vector<std::string>{"sign-in"}));
    EXPECT_TRUE(game->IsSignedIn());

    ASSERT_TRUE(Tap("Leaderboard Button"));
    EXPECT_EQ(games.calls.back(), "leaderboard leaderboard_total_winnings");
    ASSERT_TRUE(Tap("SettingButton"));
    ASSERT_TRUE(Tap("Notifications"));  // the recording notifications have no permission
    EXPECT_EQ(device.calls, (std::vector<std::string>{"notification settings"}));
}

TEST_F(SpinFixture, AFreeGamesSeriesKeepsTheScreenAwakeUntilItsSummaryIsClosed) {
    CallRecordingDevice device;
    services.device = &device;
    StartGame(1, [] {
        SecurityPlayerPrefs::SetInt("FreeTotal", 12);
        SecurityPlayerPrefs::SetInt("FreeLeft", 0);
    });
    // A stored series with no games left goes straight to its summary.
    ASSERT_TRUE(RunUntil([&] { return Find("Close Button") != nullptr; }, 5));
    ASSERT_TRUE(Tap("Close Button"));
    host->Step();
    EXPECT_EQ(Find("Close Button"), nullptr);
    ASSERT_FALSE(device.calls.empty());
    EXPECT_EQ(device.calls.back(), "may sleep");
}

TEST_F(SpinFixture, WithoutServicesEveryStepFallsToItsDoNothingForm) {
    StartGame(1);
    EXPECT_FALSE(game->services().ads->Present());
    EXPECT_FALSE(game->services().games->Present());
    EXPECT_FALSE(game->IsSignedIn());
    bool called = false;
    game->ShowInterstitial([&] { called = true; });
    EXPECT_TRUE(called);  // no ad can show: the caller goes on at once
    EXPECT_FALSE(game->IsPrivacyOptionRequired());
    ASSERT_TRUE(Tap("Leaderboard Button"));  // nothing to show, nothing breaks
    host->Step();
}

TEST_F(SpinFixture, ASequenceRunByTheGameEndsWithItsOwnerPopup) {
    StartGame(1);
    auto popup = popups::Popup::Open(game->views().gameView.Get(), game->PopupFrame(), {400, 300});
    ASSERT_TRUE(popup.IsOpen());
    int ticks = 0;
    auto countdown = [](int& n) -> engine::Sequence {
        for (;;) {
            ++n;
            co_await engine::Wait(0.1);
        }
    };
    game->Run(countdown(ticks), popup.panel());
    host->StepSeconds(0.5);
    const int whileOpen = ticks;
    EXPECT_GE(whileOpen, 4);
    popup.Close();
    host->StepSeconds(0.5);
    EXPECT_LE(ticks, whileOpen + 1);  // it may finish the frame it was in, then it is gone
    EXPECT_FALSE(popup.IsOpen());
}

TEST_F(SpinFixture, ThePopupBlockStandsAtTheSafeCentreAboveTheBannerAndTakesEveryTap) {
    StartGame(1);
    auto popup = popups::Popup::Open(game->views().gameView.Get(), game->PopupFrame(), {500, 280});
    popup.AddCloseButton([popup] { popup.Close(); });
    auto* overlay = popup.overlay();
    auto* panel = popup.panel();
    ASSERT_TRUE(overlay && panel);
    EXPECT_EQ(overlay->name(), "AlertBG");
    ASSERT_TRUE(overlay->image);
    EXPECT_EQ(overlay->image->size, game->metrics().WIN_SIZE);
    EXPECT_EQ(overlay->image->color, (engine::Color{0, 0, 0, 0.5f}));
    const ScreenMetrics& m = game->metrics();
    EXPECT_EQ(panel->position, (engine::Vec2{m.SAFE_POSITION.x, m.SAFE_POSITION.y + m.BANNER_HEIGHT / 2}));
    auto* close = panel->Find("Close Button");
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->position, (engine::Vec2{270, 190}));
    // The spin button under the overlay cannot be reached through it.
    const int64_t credit = game->machine().credit();
    engine::Input input;
    const engine::Vec2 at = Find("Spin Button")->WorldPosition();
    EXPECT_NE(engine::Input::ButtonAt(*host->root(), at), Find("Spin Button"));
    input.PointerDown(*host->root(), at);
    input.PointerUp(*host->root(), at);
    host->Step();
    EXPECT_EQ(game->machine().credit(), credit);
    EXPECT_FALSE(game->IsSpinning());
    ASSERT_TRUE(Tap("Close Button"));
    host->Step();
    EXPECT_FALSE(popup.IsOpen());
}
