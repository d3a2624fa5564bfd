// The window's keys and a game controller through the controls' own event entry: the back
// key closes only what lies on top, exactly as its close button would, and ends the game only
// on the main screen with nothing open; a controller's buttons press nothing under a popup.
#include <gtest/gtest.h>

#include <SDL.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SpinFixture.h"
#include "TestSupport.h"
#include "game/Autoplay.h"
#include "game/Controls.h"
#include "game/KeyBindings.h"
#include "game/services/GamesCatalog.h"
#include "platform/ads/TestAdNetwork.h"
#include "platform/games/LocalGamesProfile.h"

namespace {

class ControlsTest : public SpinFixture {
public:
    ControlsTest() {
        std::string error;
        // No ad fills: closing a popup brings no interstitial over it. The tests show their ads.
        network = platform::TestAdNetwork::Create(
            *platform::TestAdSettings::Parse("consent=not-required,fill=0", error), dir.path());
        services.ads = &network->ads();
        services.videoAds = &network->videoAds();
    }
    void TearDown() override {
        controls.reset();
        SpinFixture::TearDown();
        profile.reset();
        network.reset();
    }
    // Each start a new player of the games service, signed out.
    void Start(uint64_t seed = 1) {
        host.reset();
        profile = std::make_unique<platform::LocalGamesProfile>(platform::GamesProfileFile::InMemory(nullptr),
                                                               GameGamesCatalog(), "Ada");
        services.games = profile.get();
        StartGame(seed);
        profile->Attach(host->serviceLayer(), host->metrics().WIN_SIZE, host->clock());
        network->Attach(host->serviceLayer(), {640, 1136, 0, host->metrics().WIN_SIZE});
        controls = std::make_unique<Controls>(*game, *host->root());
        host->StepSeconds(2);  // the banner and the ads' start
    }
    void Press(const std::string& key) {
        engine::DisplayEvents events;
        events.keys.push_back(key);
        controls->Handle(events);
        host->Step();
    }
    void PressPad(const std::string& button) {
        engine::DisplayEvents events;
        events.pad.push_back(button);
        controls->Handle(events);
        host->Step();
    }
    // Answers the games service's sign-in dialog; the screen asked for comes up.
    void SignIn() {
        ASSERT_TRUE(Tap("GamesSignIn Button"));
        host->Step();
        host->Step();
    }
    // Backs out of everything open, waiting for what may not be closed yet (an ad that the
    // closing of a popup brings runs its time first); false when something stays.
    bool BackOutOfAll() {
        for (int i = 0; i < 40 && !game->OpenCovers().empty(); ++i) {
            PressPad("b");
            host->StepSeconds(0.5);
        }
        return game->OpenCovers().empty() && !controls->quitAsked();
    }
    // The names of what covers the machine, lowest first.
    std::vector<std::string> Covers() {
        std::vector<std::string> names;
        for (engine::Element* e : game->OpenCovers()) names.push_back(e->name());
        return names;
    }

    testsupport::TempDir dir;
    std::unique_ptr<platform::LocalGamesProfile> profile;
    std::shared_ptr<platform::TestAdNetwork> network;
    std::unique_ptr<Controls> controls;
    std::vector<std::string> answers;  // what the overlays' handlers were told
};

// What each kind of overlay is, how it opens, and what its closing leaves behind.
struct Overlay {
    const char* what;
    const char* cover;  // its element over the machine
    std::function<void(ControlsTest&, Game&)> open;
    std::function<void(Game&)> afterBack;  // what closing it as its close button would must show
};

}  // namespace

TEST_F(ControlsTest, BackClosesOnlyTheTopMostOverlayAndTheGameRunsOn) {
    const Overlay overlays[] = {
        {"free credits", "BG", [](ControlsTest&, Game& g) { g.OnFreeCredit(); }, nullptr},
        {"settings", "SettingBG", [](ControlsTest&, Game& g) { g.ShowSetting(); }, nullptr},
        {"pay table", "Paytable", [](ControlsTest&, Game& g) { g.ShowPaytable(); }, nullptr},
        {"alert", "AlertBG",
         [](ControlsTest& t, Game& g) { g.ShowAlert("Not Ready", "", "OK", [&t] { t.answers.push_back("ok"); }); },
         nullptr},
        {"review prompt", "ConfirmBG", [](ControlsTest&, Game& g) { g.ShowReview(true); },
         [](Game& g) { EXPECT_FALSE(g.isReview); }},  // answered "LATER"
        {"free-games summary", "AlertBG", [](ControlsTest&, Game& g) { g.ShowFreeGamesSummary(); }, nullptr},
        {"sign-in dialog", "GamesSignIn", [](ControlsTest&, Game& g) { g.OnLeaderBoard(); },
         [](Game& g) { EXPECT_FALSE(g.IsSignedIn()); }},  // cancelled
        {"leaderboard", "Leaderboard",
         [](ControlsTest& t, Game& g) {
             g.OnLeaderBoard();
             t.SignIn();
         },
         nullptr},
        {"achievements", "Achievements",
         [](ControlsTest& t, Game& g) {
             g.OnAchievement();
             t.SignIn();
         },
         nullptr},
        {"consent form", "ConsentForm",
         [](ControlsTest& t, Game&) { ASSERT_TRUE(t.network->ShowConsentForm([&t] { t.answers.push_back("consent"); })); },
         nullptr},
        {"skippable ad", "AdFullScreen",
         [](ControlsTest& t, Game&) {
             platform::TestAdNetwork::FullScreenShow show;
             show.skippable = true;
             show.onEnd = [&t](bool finished) { t.answers.push_back(finished ? "finished" : "skipped"); };
             ASSERT_TRUE(t.network->ShowFullScreen(std::move(show)));
         },
         nullptr},
    };
    for (const Overlay& o : overlays) {
        SCOPED_TRACE(o.what);
        answers.clear();
        Start();
        // Under it, a dialog that must stay: the back key closes only the top-most one.
        game->ShowFreeGamesSummary();
        host->Step();
        o.open(*this, *game);
        host->Step();
        const std::vector<std::string> before = Covers();
        ASSERT_GE(before.size(), 2u);
        ASSERT_EQ(before.back(), o.cover);

        Press("Escape");
        host->Step();
        std::vector<std::string> expected(before.begin(), before.end() - 1);
        EXPECT_EQ(Covers(), expected);
        EXPECT_FALSE(controls->quitAsked());
        if (o.afterBack) o.afterBack(*game);
        host->Step();

        // A controller's B closes the next one down (and what its closing brings), then the
        // machine can be played again.
        EXPECT_TRUE(BackOutOfAll());
        EXPECT_TRUE(keybindings::IsReachable(*host->root(), names::SPIN_BUTTON));
        EXPECT_TRUE(game->MayStartSpin());
        host.reset();  // no spin left unfinished: the next start begins as this one did
    }
}

TEST_F(ControlsTest, BackDoesWhatTheCloseButtonDoes) {
    Start();
    game->ShowAlert("Not Ready", "", "OK", [this] { answers.push_back("ok"); });
    host->Step();
    Press("Escape");
    EXPECT_EQ(answers, std::vector<std::string>{"ok"});

    // An ad that may not be skipped yet keeps its close; once it has run, back closes it.
    platform::TestAdNetwork::FullScreenShow show;
    show.onEnd = [this](bool finished) { answers.push_back(finished ? "finished" : "skipped"); };
    ASSERT_TRUE(network->ShowFullScreen(std::move(show)));
    host->Step();
    auto* close = Find("AdClose");
    ASSERT_NE(close, nullptr);
    close->button->interactable = false;  // what a close that is not yet active looks like
    Press("Escape");
    EXPECT_NE(Find("AdFullScreen"), nullptr);
    EXPECT_FALSE(controls->quitAsked());
    close->button->interactable = true;
    host->StepSeconds(6);
    Press("Escape");
    host->Step();
    EXPECT_EQ(Find("AdFullScreen"), nullptr);
    EXPECT_EQ(answers, (std::vector<std::string>{"ok", "finished"}));

    // The consent form's back is its refusal.
    ASSERT_TRUE(network->ShowConsentForm([this] { answers.push_back("answered"); }));
    host->Step();
    Press("Escape");
    host->Step();
    EXPECT_EQ(network->consentGiven, std::optional<bool>(false));
    EXPECT_EQ(answers.back(), "answered");
}

TEST_F(ControlsTest, BackOnAPopupWithoutACloseDoesNothingAndOnTheBareMachineEndsTheGame) {
    Start();
    game->_freeTotal = 12;
    game->_freeLeft = 12;
    game->ShowFreeGamesAward(12);  // answered only by START
    host->Step();
    Press("Escape");
    PressPad("b");
    EXPECT_EQ(Covers(), std::vector<std::string>{"AlertBG"});
    EXPECT_FALSE(controls->quitAsked());
    host.reset();

    // Over a popup that has a close, it shields that one too.
    Start();
    game->ShowFreeGamesSummary();
    host->Step();
    game->_freeLeft = 5;
    game->ShowFreeGamesResume();
    host->Step();
    Press("Escape");
    EXPECT_EQ(Covers(), (std::vector<std::string>{"AlertBG", "AlertBG"}));
    EXPECT_NE(Find("Start Button"), nullptr);
    EXPECT_FALSE(controls->quitAsked());
    host.reset();

    // The bare machine (a banner at the bottom is no popup): back ends the game, from the
    // keyboard, a phone's back or a controller.
    for (const char* back : {"Escape", "AC Back", "b"}) {
        SCOPED_TRACE(back);
        Start();
        network->ShowBanner(50);
        ASSERT_NE(Find("AdBanner"), nullptr);
        EXPECT_FALSE(controls->quitAsked());
        if (std::string(back) == "b") PressPad(back);
        else Press(back);
        EXPECT_TRUE(controls->quitAsked());
        host.reset();
    }
}

TEST_F(ControlsTest, AControllerPlaysAsTheKeysDoAndPressesNothingUnderAPopup) {
    Start();
    PressPad("x");
    EXPECT_EQ(game->_bet, 4);
    PressPad("y");
    EXPECT_EQ(game->_payline, 1);
    PressPad("a");
    EXPECT_TRUE(game->isSpinning);
    ASSERT_TRUE(RunUntil([&] { return !game->isSpinning; }));
    PressPad("start");
    ASSERT_NE(game->autoplay, nullptr);
    EXPECT_TRUE(game->autoplay->IsOn());
    PressPad("start");
    EXPECT_FALSE(game->autoplay->IsOn());
    ASSERT_TRUE(RunUntil([&] { return !game->isSpinning; }));
    EXPECT_FALSE(controls->Pad("guide"));  // a button that stands for nothing

    const Overlay covers[] = {
        {"free credits", "BG", [](ControlsTest&, Game& g) { g.OnFreeCredit(); }, nullptr},
        {"settings", "SettingBG", [](ControlsTest&, Game& g) { g.ShowSetting(); }, nullptr},
        {"alert", "AlertBG", [](ControlsTest&, Game& g) { g.ShowAlert("Not Ready", "", "OK"); }, nullptr},
        {"consent form", "ConsentForm",
         [](ControlsTest& t, Game&) { ASSERT_TRUE(t.network->ShowConsentForm(nullptr)); }, nullptr},
    };
    for (const Overlay& o : covers) {
        SCOPED_TRACE(o.what);
        o.open(*this, *game);
        host->Step();
        const int bet = game->_bet, lines = game->_payline;
        const int64_t credit = game->_credit;
        for (const char* button : {"a", "x", "y", "start"}) PressPad(button);
        EXPECT_FALSE(game->isSpinning);
        EXPECT_FALSE(game->autoplay->IsOn());
        EXPECT_EQ(game->_bet, bet);
        EXPECT_EQ(game->_payline, lines);
        EXPECT_EQ(game->_credit, credit);
        EXPECT_EQ(Covers().back(), o.cover);  // still open: A pressed nothing on it either
        EXPECT_TRUE(BackOutOfAll());
    }

    // In free games, A presses the award's START.
    game->_freeTotal = 12;
    game->_freeLeft = 12;
    game->ShowFreeGamesAward(12);
    host->Step();
    PressPad("a");
    EXPECT_TRUE(Covers().empty());
    host->StepSeconds(0.6);
    EXPECT_TRUE(game->isSpinning);
    EXPECT_EQ(game->_freeLeft, 12);  // the free game is under way: settled at its end
}

TEST(DisplayPresses, KeyAndControllerEventsBecomeTheirNames) {
    engine::DisplayEvents out;
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_ESCAPE;
    EXPECT_TRUE(engine::Display::AddPress(key, out));
    key.key.repeat = 1;  // a held key repeats: one press only
    EXPECT_TRUE(engine::Display::AddPress(key, out));
    SDL_Event pad{};
    pad.type = SDL_CONTROLLERBUTTONDOWN;
    pad.cbutton.button = SDL_CONTROLLER_BUTTON_A;
    EXPECT_TRUE(engine::Display::AddPress(pad, out));
    pad.cbutton.button = SDL_CONTROLLER_BUTTON_START;
    EXPECT_TRUE(engine::Display::AddPress(pad, out));
    SDL_Event other{};
    other.type = SDL_MOUSEMOTION;
    EXPECT_FALSE(engine::Display::AddPress(other, out));
    EXPECT_EQ(out.keys, std::vector<std::string>{"Escape"});
    EXPECT_EQ(out.pad, (std::vector<std::string>{"a", "start"}));
}
