// The window's keys and a game controller through the controls' own event entry: the back
// key closes only what lies on top, exactly as its close button would, and ends the game only
// on the main screen with nothing open; a controller's buttons press nothing under a popup.
#include <gtest/gtest.h>

#include <SDL.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "SpinFixture.h"
#include "TestSupport.h"
#include "engine/Display.h"
#include "engine/PngFile.h"
#include "engine/Texture.h"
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
        services.device = &device;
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
    RecordingDevice device;
    std::unique_ptr<platform::LocalGamesProfile> profile;
    std::shared_ptr<platform::TestAdNetwork> network;
    std::unique_ptr<Controls> controls;
    std::vector<std::string> answers;  // what the overlays' handlers were told
};

// A promotion picture as the server's answer would bring it: a PNG of one colour.
engine::Texture PromotionPicture(const std::filesystem::path& dir) {
    const int w = 400, h = 600;
    std::vector<uint8_t> rgba(size_t(w) * h * 4, 200);
    const auto file = dir / "promotion.png";
    std::string error;
    EXPECT_TRUE(engine::WritePngFile(file, rgba.data(), w, h, w * 4, error)) << error;
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto texture = engine::Texture::Decode(bytes);
    EXPECT_TRUE(texture.has_value());
    return texture ? *texture : engine::Texture{};
}

// What each kind of overlay is, how it opens, and what its closing leaves behind.
struct Overlay {
    const char* what;
    const char* cover;  // its element over the machine
    std::function<void(ControlsTest&, Game&)> open;
    std::function<void(ControlsTest&, Game&)> afterBack;  // what closing it as its close button would must show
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
         [](ControlsTest&, Game& g) { EXPECT_FALSE(g.IsReviewed()); }},  // answered "LATER"
        {"free-games summary", "AlertBG", [](ControlsTest&, Game& g) { g.ShowFreeGamesSummary(); }, nullptr},
        {"sign-in dialog", "GamesSignIn", [](ControlsTest&, Game& g) { g.OnLeaderBoard(); },
         [](ControlsTest&, Game& g) { EXPECT_FALSE(g.IsSignedIn()); }},  // cancelled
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
        {"promotion", "BlackScreen",
         [](ControlsTest& t, Game& g) { g.ShowBanner(PromotionPicture(t.dir.path()), "https://example.org/game"); },
         [](ControlsTest& t, Game& g) {
             EXPECT_FALSE(g.IsBannerShown());
             EXPECT_TRUE(t.device.urls.empty());  // closed, not followed
         }},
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
        if (o.afterBack) o.afterBack(*this, *game);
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

TEST_F(ControlsTest, BackOnARewardedVideoAsksAndBackOnTheQuestionGoesOnWithTheVideo) {
    Start();
    platform::TestAdNetwork::FullScreenShow show;
    show.rewarded = true;
    show.onEnd = [this](bool finished) { answers.push_back(finished ? "finished" : "closed"); };
    ASSERT_TRUE(network->ShowFullScreen(std::move(show)));
    host->Step();
    Press("Escape");  // as the close would: the question whether to give up the reward
    ASSERT_NE(Find("AdCloseQuestion"), nullptr);
    Press("Escape");  // the question's back is RESUME
    host->Step();
    EXPECT_EQ(Find("AdCloseQuestion"), nullptr);
    EXPECT_NE(Find("AdFullScreen"), nullptr);
    EXPECT_TRUE(answers.empty());
    host->StepSeconds(6);  // the video runs to its end: the close ends it with the reward
    Press("Escape");
    host->Step();
    EXPECT_EQ(Find("AdFullScreen"), nullptr);
    EXPECT_EQ(answers, std::vector<std::string>{"finished"});
    EXPECT_FALSE(controls->quitAsked());
}

TEST_F(ControlsTest, BackOnAPopupWithoutACloseDoesNothingAndOnTheBareMachineEndsTheGame) {
    Start();
    game->machine().SetFreeGames(12, 12);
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
    game->machine().SetFreeGames(5, 12);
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

    // In a browser page the same back does nothing there: the game plays on.
    for (const char* back : {"Escape", "AC Back", "b"}) {
        SCOPED_TRACE(back);
        Start();
        controls->SetBackEndsTheGame(false);
        if (std::string(back) == "b") PressPad(back);
        else Press(back);
        EXPECT_FALSE(controls->quitAsked());
        EXPECT_TRUE(Covers().empty());
        Press("Space");
        EXPECT_TRUE(game->IsSpinning());
        host.reset();
    }
}

TEST_F(ControlsTest, AControllerPlaysAsTheKeysDoAndPressesNothingUnderAPopup) {
    Start();
    PressPad("x");
    EXPECT_EQ(game->machine().bet(), 4);
    PressPad("y");
    EXPECT_EQ(game->machine().linesPlayed(), 1);
    PressPad("a");
    EXPECT_TRUE(game->IsSpinning());
    ASSERT_TRUE(RunUntil([&] { return !game->IsSpinning(); }));
    PressPad("start");
    ASSERT_NE(game->autoplay(), nullptr);
    EXPECT_TRUE(game->autoplay()->IsOn());
    PressPad("start");
    EXPECT_FALSE(game->autoplay()->IsOn());
    ASSERT_TRUE(RunUntil([&] { return !game->IsSpinning(); }));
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
        const int bet = game->machine().bet(), lines = game->machine().linesPlayed();
        const int64_t credit = game->machine().credit();
        for (const char* button : {"a", "x", "y", "start"}) PressPad(button);
        EXPECT_FALSE(game->IsSpinning());
        EXPECT_FALSE(game->autoplay()->IsOn());
        EXPECT_EQ(game->machine().bet(), bet);
        EXPECT_EQ(game->machine().linesPlayed(), lines);
        EXPECT_EQ(game->machine().credit(), credit);
        EXPECT_EQ(Covers().back(), o.cover);  // still open: A pressed nothing on it either
        EXPECT_TRUE(BackOutOfAll());
    }

    // In free games, A presses the award's START.
    game->machine().SetFreeGames(12, 12);
    game->ShowFreeGamesAward(12);
    host->Step();
    PressPad("a");
    EXPECT_TRUE(Covers().empty());
    host->StepSeconds(0.6);
    EXPECT_TRUE(game->IsSpinning());
    EXPECT_EQ(game->machine().freeLeft(), 12);  // the free game is under way: settled at its end
}

TEST_F(ControlsTest, TheWindowsOwnKeysAndControllerButtonsPlayAsTheControlsSay) {
    // SDL's dummy video driver stands in for a screen: presses go into SDL's event queue and
    // come out of the window's event poll, as a keyboard's and a controller's would.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    auto window = engine::Display::OpenWindow("controls", 64, 114, false);
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    ASSERT_NE(window, nullptr);
    auto key = [](SDL_Keycode k) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = k;
        EXPECT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    };
    auto pad = [](SDL_GameControllerButton b) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERBUTTONDOWN;
        e.cbutton.button = Uint8(b);
        EXPECT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    };
    auto deliver = [&] {
        const engine::DisplayEvents events = window->PollEvents();
        controls->Handle(events);
        host->Step();
        return events;
    };
    window->PollEvents();  // whatever the window's opening queued

    Start();
    game->ShowSetting();
    host->Step();
    const int bet = game->machine().bet(), lines = game->machine().linesPlayed();
    for (auto b : {SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_X, SDL_CONTROLLER_BUTTON_Y, SDL_CONTROLLER_BUTTON_START})
        pad(b);
    key(SDLK_SPACE);
    key(SDLK_b);
    const engine::DisplayEvents underPopup = deliver();
    EXPECT_EQ(underPopup.pad, (std::vector<std::string>{"a", "x", "y", "start"}));
    EXPECT_EQ(underPopup.keys, (std::vector<std::string>{"Space", "B"}));
    // Under the settings popup nothing was pressed.
    EXPECT_FALSE(game->IsSpinning());
    EXPECT_FALSE(game->autoplay() && game->autoplay()->IsOn());
    EXPECT_EQ(game->machine().bet(), bet);
    EXPECT_EQ(game->machine().linesPlayed(), lines);
    EXPECT_EQ(Covers(), std::vector<std::string>{"SettingBG"});

    key(SDLK_ESCAPE);  // closes the popup; the game goes on
    deliver();
    host->Step();
    EXPECT_TRUE(Covers().empty());
    EXPECT_FALSE(controls->quitAsked());
    pad(SDL_CONTROLLER_BUTTON_X);
    pad(SDL_CONTROLLER_BUTTON_A);
    deliver();
    EXPECT_NE(game->machine().bet(), bet);
    EXPECT_TRUE(game->IsSpinning());
    ASSERT_TRUE(RunUntil([&] { return !game->IsSpinning(); }));

    key(SDLK_ESCAPE);  // on the bare machine: the game ends
    deliver();
    EXPECT_TRUE(controls->quitAsked());
    host.reset();
    window.reset();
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
