// A spin starts only when one may, whoever asks. StartSpin and the free games' START look at
// the game's state themselves, so a caller that does not (a key, a script, a faulty handler)
// can neither overlap spins, nor spin under a popup, nor play a free game that is not there.
#include <gtest/gtest.h>

#include "SpinFixture.h"
#include "game/widgets/UI.h"

namespace {

class SpinGuard : public SpinFixture {
protected:
    // A game whose first spin (at 100 settled spins, none with free games) shows three scatters.
    void StartBeforeAnAward() {
        const uint64_t seed = FindSeed([](const Machine& g) { return g.scatter() == 1; }, 100, 0);
        StartGame(seed, [] { SecurityPlayerPrefs::SetInt("PlayCount", 100); });
    }
    int Settled() { return SecurityPlayerPrefs::GetInt("PlayCount", 0); }
};

}  // namespace

TEST_F(SpinGuard, AFaultyCallerAskingEveryFrameGetsNoSpinBeyondTheSeries) {
    StartBeforeAnAward();
    const int64_t creditBefore = game->machine().credit();
    int started = 0;
    bool wasSpinning = false;
    int summaryFrame = -1;
    // Every frame the faulty caller asks for a spin; START is pressed as a player would.
    for (int frame = 0; frame < 60 * 600 && summaryFrame < 0; ++frame) {
        game->StartSpin();
        if (game->IsSpinning() && !wasSpinning) ++started;
        wasSpinning = game->IsSpinning();
        if (Find("Start Button")) { ASSERT_TRUE(Tap("Start Button")); }
        host->Step();
        if (game->IsSpinning() && !wasSpinning) ++started;
        wasSpinning = game->IsSpinning();
        if (Text("ResultLabel").rfind("FINISHED", 0) == 0) summaryFrame = frame;
    }
    ASSERT_GE(summaryFrame, 0) << "the series never ended";
    const int freeGames = Settled() - 101;
    ASSERT_GE(freeGames, 12);
    // The paid spin and exactly the free games of the series, each settled once, and the
    // credits those paid: the one cost and the wins, nothing from nowhere.
    EXPECT_EQ(started, 1 + freeGames);
    EXPECT_EQ(game->machine().freeTotal(), 0);
    EXPECT_EQ(game->machine().credit(), creditBefore - game->machine().TotalBet() + SecurityPlayerPrefs::GetLong("WinAll", 0));

    // The summary on screen: still no spin under it.
    for (int i = 0; i < 120; ++i) {
        game->StartSpin();
        host->Step();
    }
    EXPECT_FALSE(game->IsSpinning());
    EXPECT_EQ(Settled(), 101 + freeGames);
}

TEST_F(SpinGuard, NoSpinStartsInAnyStateWhereOneMayNot) {
    struct Case {
        const char* what;
        std::function<void(Game&, GameHost&)> reach;  // brings the game to that state
    };
    const Case cases[] = {
        {"reels turning", [](Game& g, GameHost&) { g.StartSpin(); }},
        {"free-credits popup open", [](Game& g, GameHost&) { g.OnFreeCredit(); }},
        {"settings open", [](Game& g, GameHost&) { g.ShowSetting(); }},
        {"a service's screen", [](Game& g, GameHost& h) {
             UI::Attach(UI::CreateImage("Test Ad", "", g.metrics().WIN_SIZE, engine::Color{0, 0, 0, 1}), h.serviceLayer(), {0, 0});
         }},
        {"the award's lead-in", [](Game& g, GameHost&) {
             g.machine().SetFreeGames(12, 12);
             g.Run(g.StartFreeGames(12));
         }},
        {"the award waiting for START", [](Game& g, GameHost&) {
             g.machine().SetFreeGames(12, 12);
             g.ShowFreeGamesAward(12);
         }},
        {"the last free game played, its summary to come", [](Game& g, GameHost&) {
             g.machine().SetFreeGames(0, 12);
             g.Run(g.StartFreeGames(0));
         }},
        {"a series with no game left", [](Game& g, GameHost&) {
             g.machine().SetFreeGames(0, 12);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartGame(1);
        c.reach(*game, *host);
        host->Step();
        const bool spinning = game->IsSpinning();
        const int count = game->machine().playCount();
        const int64_t credit = game->machine().credit();
        const int freeLeft = game->machine().freeLeft();
        EXPECT_FALSE(game->MayStartSpin());
        game->StartSpin();
        EXPECT_EQ(game->IsSpinning(), spinning);
        EXPECT_EQ(game->machine().playCount(), count);
        EXPECT_EQ(game->machine().credit(), credit);
        EXPECT_EQ(game->machine().freeLeft(), freeLeft);
        host.reset();
    }
    // And where one may, it does.
    StartGame(1);
    EXPECT_TRUE(game->MayStartSpin());
    game->StartSpin();
    EXPECT_TRUE(game->IsSpinning());
}

TEST_F(SpinGuard, StartOnAnAwardWithNoSeriesPlaysNothingAndEndsNothing) {
    StartGame(1);
    const int series = SecurityPlayerPrefs::GetInt("FreeSeries", 0);
    game->ShowFreeGamesAward(12);  // a popup left over from a series already ended
    host->Step();
    ASSERT_TRUE(Tap("Start Button"));
    host->StepSeconds(2);
    EXPECT_FALSE(game->IsSpinning());
    EXPECT_EQ(game->freeGamesCaption(), nullptr);  // no caption: no series goes on
    EXPECT_EQ(Find("ResultLabel"), nullptr);          // and no summary of one
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("FreeSeries", 0), series);
    EXPECT_TRUE(game->mainScreen().buttons[0]->activeSelf());
    EXPECT_TRUE(Tap("Spin Button"));
    EXPECT_TRUE(game->IsSpinning());
}

TEST_F(SpinGuard, TheNextFreeGameWaitsForAPopupThatOpenedBeforeIt) {
    StartGame(3, [] {
        SecurityPlayerPrefs::SetInt("FreeTotal", 12);
        SecurityPlayerPrefs::SetInt("FreeLeft", 7);
    });
    ASSERT_TRUE(Tap("Start Button"));
    host->Step();
    game->ShowAlert("Not Ready", "", "OK");  // opens during the 0.5 s before the free game
    host->StepSeconds(2);
    EXPECT_FALSE(game->IsSpinning());
    EXPECT_EQ(game->machine().freeLeft(), 7);
    ASSERT_TRUE(Tap("Ok Button"));
    host->StepSeconds(0.1);
    EXPECT_TRUE(game->IsSpinning());  // the series goes on once the alert has gone
    ASSERT_TRUE(RunUntil([&] { return !game->IsSpinning(); }));
    EXPECT_EQ(game->machine().freeLeft(), 6);
}

TEST_F(SpinGuard, AFaultyCallerPressingStartEveryFramePlaysExactlyTheSeries) {
    // A series of 12 to resume; every frame a START is put up and pressed straight through its
    // handler, without the hit test, whatever the game is doing (reels turning, the next game
    // on its way, the summary's lead-in).
    StartGame(5, [] {
        SecurityPlayerPrefs::SetInt("FreeTotal", 12);
        SecurityPlayerPrefs::SetInt("FreeLeft", 12);
    });
    const int64_t creditBefore = game->machine().credit();
    const long winAllBefore = SecurityPlayerPrefs::GetLong("WinAll", 0);
    const int seriesBefore = SecurityPlayerPrefs::GetInt("FreeSeries", 0);
    const int settledBefore = Settled();
    int started = 0, pressed = 0;
    bool wasSpinning = false, finished = false;
    for (int frame = 0; frame < 60 * 600 && !finished; ++frame) {
        if (!Find("Start Button")) game->ShowFreeGamesResume();
        engine::Element* start = Find("Start Button");
        ASSERT_NE(start, nullptr);
        ASSERT_TRUE(start->button && start->button->onClick);
        start->button->onClick();
        ++pressed;
        host->Step();
        if (game->IsSpinning() && !wasSpinning) ++started;
        wasSpinning = game->IsSpinning();
        finished = Text("ResultLabel").rfind("FINISHED", 0) == 0;
    }
    ASSERT_TRUE(finished) << "the series never ended";
    EXPECT_GT(pressed, 12 * 60);  // START was pressed in every state of the series
    EXPECT_EQ(started, 12);
    EXPECT_EQ(Settled(), settledBefore + 12);
    EXPECT_EQ(game->machine().freeTotal(), 0);
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("FreeSeries", 0), seriesBefore + 1);  // one summary
    EXPECT_EQ(game->machine().credit(), creditBefore + (SecurityPlayerPrefs::GetLong("WinAll", 0) - winAllBefore));

    // The summary is up: a START pressed now starts no game either.
    for (int i = 0; i < 120; ++i) {
        if (!Find("Start Button")) game->ShowFreeGamesResume();
        Find("Start Button")->button->onClick();
        host->Step();
        EXPECT_FALSE(game->IsSpinning());
    }
    EXPECT_EQ(Settled(), settledBefore + 12);
}
