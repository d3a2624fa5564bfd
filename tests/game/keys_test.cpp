// The window's keys press the main screen's buttons exactly as a tap at their place would:
// never through a popup, a dialog or a service's screen drawn over them.
#include <gtest/gtest.h>

#include <functional>

#include "SpinFixture.h"
#include "game/KeyBindings.h"
#include "game/widgets/UI.h"

namespace {

// Compares the machine before and after the keys, so a key that claims to have done nothing but
// still changed the bet, lines or credit is caught.
class Keys : public SpinFixture {
protected:
    // True when the key pressed a button, false for an unbound key or a covered button.
    bool Press(const std::string& key) { return keybindings::PressKey(*host->root(), key); }
    // Every key of the main screen pressed; true when none of them did anything.
    bool KeysDoNothing() {
        const int bet = game->machine().bet(), lines = game->machine().linesPlayed();
        const int64_t credit = game->machine().credit();
        bool any = false;
        // The |= calls Press for each key even after one has succeeded; a short-circuiting ||
        // would skip the rest.
        for (const char* key : {"Space", "Return", "Keypad Enter", "B", "L"}) any |= Press(key);
        // One step lets an effect that waits for the next frame show itself before the comparison.
        host->Step();
        return !any && !game->IsSpinning() && game->machine().bet() == bet && game->machine().linesPlayed() == lines && game->machine().credit() == credit;
    }
};

}  // namespace

TEST_F(Keys, EachKeyPressesItsButton) {
    // Asked before any game exists: the binding table needs no host.
    EXPECT_EQ(keybindings::ButtonForKey("Q"), nullptr);
    StartGame(1);
    EXPECT_TRUE(Press("B"));
    EXPECT_EQ(game->machine().bet(), 4);
    EXPECT_TRUE(Press("L"));
    // The game starts on 20 lines, the highest number, so one step wraps round to 1.
    EXPECT_EQ(game->machine().linesPlayed(), 1);
    EXPECT_TRUE(Press("Return"));
    EXPECT_TRUE(game->IsSpinning());
    EXPECT_FALSE(Press("Q"));
}

TEST_F(Keys, NothingHappensWhileAnythingCoversTheMachine) {
    struct Case {
        const char* what;
        std::function<void(SpinFixture&, Game&, GameHost&)> cover;
    };
    // Each entry opens its cover through the game's own call, except the last, which attaches a
    // black image of the whole window's size to the service layer.
    const Case cases[] = {
        {"free-games award", [](SpinFixture&, Game& g, GameHost&) { g.ShowFreeGamesAward(12); }},
        {"free-games resumption", [](SpinFixture&, Game& g, GameHost&) {
             g.machine().SetFreeGames(5, 12);
             g.ShowFreeGamesResume();
         }},
        {"free-games summary", [](SpinFixture&, Game& g, GameHost&) { g.ShowFreeGamesSummary(); }},
        {"free credits", [](SpinFixture&, Game& g, GameHost&) { g.OnFreeCredit(); }},
        {"settings", [](SpinFixture&, Game& g, GameHost&) { g.ShowSetting(); }},
        {"alert", [](SpinFixture&, Game& g, GameHost&) { g.ShowAlert("Not Ready", "", "OK"); }},
        {"review prompt", [](SpinFixture&, Game& g, GameHost&) { g.ShowReview(true); }},
        {"a service's screen above the views", [](SpinFixture&, Game& g, GameHost& h) {
             UI::Attach(UI::CreateImage("Test Ad", "", g.metrics().WIN_SIZE, engine::Color{0, 0, 0, 1}), h.serviceLayer(),
                        {0, 0});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartGame(1);
        c.cover(*this, *game, *host);
        EXPECT_TRUE(KeysDoNothing());
        host.reset();
    }
}

TEST_F(Keys, KeysWorkAgainOnceTheDialogHasGone) {
    StartGame(1);
    game->ShowAlert("Not Ready", "", "OK");
    EXPECT_FALSE(Press("B"));
    ASSERT_TRUE(engine::Input::Tap(*host->root(), "Ok Button"));
    // The step gives the closed dialog time to leave the tree; until then it may still cover the
    // buttons.
    host->Step();
    EXPECT_TRUE(Press("L"));
    EXPECT_EQ(game->machine().linesPlayed(), 1);
    // Still 3: the B pressed under the dialog was dropped, not kept for later.
    EXPECT_EQ(game->machine().bet(), 3);
}
