// Alerts, confirmations and the review prompt: their answers, their order, and several open
// at once.
#include <gtest/gtest.h>

#include "PopupFakes.h"
#include "SpinFixture.h"
#include "engine/Audio.h"

namespace {

// Runs each test on a game whose device is a recording fake, so an address the game opens lands in
// device.urls and can be compared.
class Dialogs : public SpinFixture {
protected:
    void SetUp() override {
        // Set before StartGame, so the game has the fake device from its first step.
        services.device = &device;
        StartGame(1);
    }
    bool TapAtPlace(const std::string& name) { return engine::Input::Tap(*host->root(), name); }
    // Counts direct children of CoverView only. One already marked destroyed but still in the list
    // counts as gone.
    int OnCover(const std::string& name) {
        int n = 0;
        for (auto& c : Find("CoverView")->children()) n += c->name() == name && !c->IsDestroyed();
        return n;
    }
    RecordingDevice device;
};

}  // namespace

TEST_F(Dialogs, AnAlertsButtonCallsBackBeforeTheAlertGoes) {
    bool called = false, alertStillThere = false;
    // The lambda writes to this test's locals by reference and runs inside the tap below, while
    // they are alive. It samples the cover itself, because after the tap it would be too late to
    // tell which came first.
    game->ShowAlert("Title A", "Body A", "OK", [&] {
        called = true;
        alertStillThere = OnCover("AlertBG") == 1;
    });
    EXPECT_EQ(Text("Ok"), "OK");
    // Cleared here so that the single entry expected below can come only from the tap.
    engine::Audio::ClearHistory();
    ASSERT_TRUE(TapAtPlace("Ok Button"));
    EXPECT_TRUE(called);
    EXPECT_TRUE(alertStillThere);
    EXPECT_EQ(engine::Audio::History().size(), 1u);  // the button sound
    host->Step();
    EXPECT_EQ(OnCover("AlertBG"), 0);

    game->ShowAlert("No callback", "", "OK");  // works without one
    ASSERT_TRUE(TapAtPlace("Ok Button"));
    host->Step();
    EXPECT_EQ(OnCover("AlertBG"), 0);
}

TEST_F(Dialogs, SeveralDialogsAreOpenAtOnceAndTheTopOneAnswersFirst) {
    std::vector<std::string> answers;
    game->ShowAlert("First", "", "OK", [&] { answers.push_back("first"); });
    // Opened with no step in between, so both dialogs stand on the cover in the same frame.
    game->ShowConfirm("Second", "", "NO", "YES", [&](bool yes) { answers.push_back(yes ? "yes" : "no"); });
    EXPECT_EQ(OnCover("AlertBG"), 1);
    EXPECT_EQ(OnCover("ConfirmBG"), 1);
    // The alert's button lies under the confirmation's panel: a tap there answers nothing.
    auto* alertOk = host->root()->FindPath("CoverView/AlertBG/Popup/Ok Button");
    ASSERT_NE(alertOk, nullptr);
    EXPECT_EQ(engine::Input::ButtonAt(*host->root(), alertOk->WorldPosition()), nullptr);
    ASSERT_TRUE(TapAtPlace("Cancel Button"));
    // The confirmation has an "Ok Button" too, so it must be gone before the next tap by that name
    // can mean the alert's.
    host->Step();
    ASSERT_TRUE(TapAtPlace("Ok Button"));
    host->Step();
    EXPECT_EQ(answers, (std::vector<std::string>{"no", "first"}));
    EXPECT_EQ(OnCover("AlertBG") + OnCover("ConfirmBG"), 0);
}

TEST_F(Dialogs, AConfirmationWithoutAnAnswerHandlerIsNotShown) {
    // Unlike an alert, which is shown without a callback too.
    game->ShowConfirm("Nobody listens", "", "NO", "YES", nullptr);
    EXPECT_EQ(OnCover("ConfirmBG"), 0);
}

TEST_F(Dialogs, TheReviewPromptAccepted) {
    game->ShowReview(true);
    ASSERT_EQ(ReviewPromptsOnScreen(), 1);
    auto* panel = host->root()->FindPath("CoverView/ConfirmBG/Popup");
    EXPECT_EQ(panel->Find("Body")->label->text,
              "Do you like `VORTALUX'? Please write a review!\n<size=45><color=#ffff00ff>★★★★★</color></size>");
    EXPECT_EQ(panel->Find("Cancel")->label->text, "LATER");
    EXPECT_EQ(panel->Find("Ok")->label->text, "REVIEW NOW");
    ASSERT_TRUE(TapAtPlace("Ok Button"));
    EXPECT_TRUE(game->IsReviewed());
    // The same key and text with which the free-credits tests start a player who has reviewed.
    EXPECT_EQ(SecurityPlayerPrefs::GetString("isReview1.2.1", ""), "True");
    EXPECT_EQ(device.urls, (std::vector<std::string>{Game::REVIEW_URL}));
    host->Step();
    EXPECT_EQ(ReviewPromptsOnScreen(), 0);
}

TEST_F(Dialogs, TheReviewPromptDeclinedStoresNothing) {
    // The default "unset" tells a missing entry from a stored empty text, so even an empty write
    // would show below.
    const std::string before = SecurityPlayerPrefs::GetString("isReview1.2.1", "unset");
    game->ShowReview(true);
    ASSERT_TRUE(TapAtPlace("Cancel Button"));
    host->Step();
    EXPECT_FALSE(game->IsReviewed());
    EXPECT_EQ(SecurityPlayerPrefs::GetString("isReview1.2.1", "unset"), before);
    EXPECT_TRUE(device.urls.empty());
    EXPECT_EQ(ReviewPromptsOnScreen(), 0);

    // Drops the sounds of the first prompt, so the empty history below speaks for
    // ShowReview(false) alone.
    engine::Audio::ClearHistory();
    game->ShowReview(false);
    EXPECT_EQ(ReviewPromptsOnScreen(), 0);
    EXPECT_TRUE(engine::Audio::History().empty());
}
