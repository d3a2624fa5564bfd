// Autoplay of seeded headless sessions: how it starts, what it presses, each of its stopping
// rules, and a ledger that still adds up.
#include <gtest/gtest.h>

#include "SpinFixture.h"
#include "game/Autoplay.h"
#include "game/Utilities.h"
#include "game/popups/Paytable.h"
#include "game/popups/Popup.h"
#include "game/save/StoredKeys.h"
#include "game/widgets/UI.h"

namespace {

using Stop = Autoplay::Stop;

class AutoplayTest : public SpinFixture {
protected:
    // A player past the first scatter, with the given balance, bet and lines.
    bool reviewAnswered = false;
    void Start(uint64_t seed, int64_t credit, int bet, int lines, bool firstScatterDue = false) {
        StartGame(seed, [&] {
            SecurityPlayerPrefs::SetLong(keys::CREDIT, credit);
            SecurityPlayerPrefs::SetInt(keys::BET, bet);
            SecurityPlayerPrefs::SetInt(keys::LINES_PLAYED, lines);
            if (firstScatterDue) SecurityPlayerPrefs::SetInt(keys::PLAY_COUNT, 100);
            else SecurityPlayerPrefs::SetInt(keys::SCATTER_COUNT, 1);
            if (reviewAnswered) SecurityPlayerPrefs::SetString(keys::IS_REVIEW, "True");
        });
        autoplay = game->autoplay();
        ASSERT_NE(autoplay, nullptr);
        startCredit = credit;
        startWinAll = SecurityPlayerPrefs::GetLong(keys::WIN_ALL, 0);
        startSettled = SecurityPlayerPrefs::GetInt(keys::PLAY_COUNT, 0);
        startPlayCount = game->machine().playCount();
    }

    // Steps until autoplay is off, checking at every frame that it never starts a spin before
    // the last one has settled.
    bool RunUntilStopped(double maxSeconds) {
        return RunUntil(
            [&] {
                const int started = game->machine().playCount(), settled = SecurityPlayerPrefs::GetInt(keys::PLAY_COUNT, 0);
                EXPECT_LE(started - settled, 1) << "a spin started over another";
                return !autoplay->IsOn() && !game->IsSpinning();
            },
            maxSeconds);
    }

    // Credits = start − paid spins × total bet + every win; the store and the display agree.
    void ExpectLedger(int paidSpins) {
        ASSERT_TRUE(RunUntil([&] { return !game->IsSpinning(); }));
        host->StepSeconds(3);  // the credit counter arrives
        const int64_t won = SecurityPlayerPrefs::GetLong(keys::WIN_ALL, 0) - startWinAll;
        EXPECT_EQ(game->machine().credit(), startCredit - int64_t(paidSpins) * game->machine().TotalBet() + won);
        EXPECT_EQ(SecurityPlayerPrefs::GetLong(keys::CREDIT, -1), game->machine().credit());
        EXPECT_EQ(SecurityPlayerPrefs::GetInt(keys::PLAY_COUNT, 0), game->machine().playCount());
        EXPECT_EQ(Text("CreditNumber"), Utilities::GroupDigits(game->machine().credit()));
    }

    bool LabelShown() {
        auto* label = Find("Autoplay Label");
        return label && label->activeInHierarchy() && label->label->text == "AUTO";
    }

    const Autoplay* autoplay = nullptr;
    int64_t startCredit = 0, startWinAll = 0;
    int startSettled = 0, startPlayCount = 0;
};

// A seed whose first spin at bet × lines, with the first-scatter rule off, satisfies wanted.
uint64_t SeedWhoseFirstSpin(int bet, int lines, const std::function<bool(const Machine&)>& wanted) {
    for (uint64_t seed = 1; seed < 200000; ++seed) {
        Machine m{machine::Random(seed)};
        m.SetCredit(100000);
        m.SetBet(bet);
        m.SetLinesPlayed(lines);
        m.PayForSpin();
        m.DrawOutcome(1, 0);
        if (wanted(m)) return seed;
    }
    ADD_FAILURE() << "no seed found";
    return 1;
}

}  // namespace

TEST_F(AutoplayTest, HoldingTheSpinButtonStartsItAndTheReleaseIsNoSecondSpin) {
    Start(5, 100000, 3, 20);
    EXPECT_FALSE(LabelShown());
    engine::Input input;
    const engine::Vec2 spin = Find("Spin Button")->WorldPosition();
    input.PointerDown(*host->root(), spin);
    host->StepSeconds(0.5);
    EXPECT_FALSE(autoplay->IsOn()) << "0.5 s is a tap, not a hold";
    host->StepSeconds(0.15);
    EXPECT_TRUE(autoplay->IsOn());
    EXPECT_TRUE(LabelShown());
    EXPECT_EQ(game->machine().playCount(), 0) << "nothing is pressed while the finger is on the button";
    input.PointerUp(*host->root(), spin);
    host->Step();
    EXPECT_TRUE(autoplay->IsOn()) << "the hold's release is no tap";
    EXPECT_EQ(game->machine().playCount(), 1);
    EXPECT_TRUE(game->IsSpinning());

    // A short press is still the ordinary spin, once autoplay is off.
    Tap("Spin Button");
    EXPECT_FALSE(autoplay->IsOn());
    EXPECT_EQ(autoplay->lastStop(), Stop::Tap);
    ASSERT_TRUE(RunUntilStopped(10));
    EXPECT_EQ(game->machine().playCount(), 1) << "the stopping tap spun nothing";
    input.PointerDown(*host->root(), spin);
    host->StepSeconds(0.2);
    input.PointerUp(*host->root(), spin);
    EXPECT_FALSE(autoplay->IsOn());
    EXPECT_EQ(game->machine().playCount(), 2);
    ExpectLedger(2);
}

TEST_F(AutoplayTest, ATapStopsItAndTheSpinUnderWayEnds) {
    Start(7, 100000, 3, 20);
    game->ToggleAutoplay();
    ASSERT_TRUE(RunUntil([&] { return autoplay->spins() == 3 && game->IsSpinning(); }));
    EXPECT_TRUE(LabelShown());
    Tap("Spin Button");
    EXPECT_FALSE(autoplay->IsOn());
    EXPECT_FALSE(LabelShown());
    EXPECT_EQ(autoplay->lastStop(), Stop::Tap);
    ASSERT_TRUE(RunUntilStopped(10));
    host->StepSeconds(5);
    EXPECT_EQ(game->machine().playCount(), 3);
    ExpectLedger(3);
}

TEST_F(AutoplayTest, StopsAfterAHundredSpinsWithTheLedgerExact) {
    // A seed whose hundred spins at 1 × 20 hold no free games and no win of 1000 (50 total bets),
    // by a player who has answered the review prompt (which would stop autoplay as a popup).
    reviewAnswered = true;
    Start(5, 100000, 1, 20);
    game->ToggleAutoplay();
    ASSERT_TRUE(RunUntilStopped(100 * 6));
    EXPECT_EQ(autoplay->lastStop(), Stop::SpinLimit) << Autoplay::StopText(autoplay->lastStop());
    EXPECT_EQ(autoplay->spins(), Autoplay::MAX_SPINS);
    EXPECT_EQ(game->machine().freeTotal(), 0) << "this seed has no free games in its hundred spins";
    host->StepSeconds(5);
    EXPECT_EQ(game->machine().playCount(), 100) << "nothing more after the hundredth";
    ExpectLedger(100);
}

TEST_F(AutoplayTest, TooFewCreditsOpenTheFreeCreditsPopupAndStopIt) {
    Start(9, 200, 3, 20);
    game->ToggleAutoplay();
    ASSERT_TRUE(RunUntilStopped(120));
    EXPECT_EQ(autoplay->lastStop(), Stop::TooFewCredits);
    EXPECT_LT(game->machine().credit(), game->machine().TotalBet());
    EXPECT_EQ(FreeCreditsPopupsOnScreen(), 1) << "the spin button's press opened the popup, once";
    ExpectLedger(autoplay->spins());
    EXPECT_GE(autoplay->spins(), 3);
}

TEST_F(AutoplayTest, AWinOfFiftyTotalBetsStopsIt) {
    const uint64_t seed =
        SeedWhoseFirstSpin(1, 1, [](const Machine& g) { return g.scatter() == 0 && g.win() >= 50 * g.TotalBet(); });
    Start(seed, 100000, 1, 1);
    game->ToggleAutoplay();
    ASSERT_TRUE(RunUntilStopped(30));
    EXPECT_EQ(autoplay->lastStop(), Stop::BigWin);
    EXPECT_EQ(autoplay->spins(), 1);
    EXPECT_GE(game->machine().win(), 50);
    host->StepSeconds(3);
    EXPECT_EQ(game->machine().playCount(), 1);
    ExpectLedger(1);
    EXPECT_EQ(SecurityPlayerPrefs::GetInt(keys::BIG_WIN, 0), game->machine().win());
}

// Whatever opens over the game stops autoplay before its next press; a banner at the bottom of
// the service layer does not.
TEST_F(AutoplayTest, APopupOrDialogStopsIt) {
    struct Case {
        const char* what;
        std::function<void()> open;
        bool stops;
    };
    const Case cases[] = {
        {"the pay table", [this] { Tap(paytable::AREA); }, true},
        {"an alert on the cover view",
         [this] {
             popups::Popup::Open(Find("CoverView"), game->PopupFrame(), {500, 280});
         },
         true},
        {"a popup on the free-credits view",
         [this] { popups::Popup::Open(Find("FreeView"), game->PopupFrame(), {540, 600}); }, true},
        {"a full-screen service screen",
         [this] {
             UI::Attach(UI::CreateImage("Test Ad", "", game->metrics().WIN_SIZE), host->serviceLayer(), {0, 0});
         },
         true},
        {"a banner at the bottom",
         [this] {
             UI::Attach(UI::CreateImage("Test Banner", "", {640, 100}), host->serviceLayer(), {0, -518});
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(4, 100000, 3, 20);
        game->ToggleAutoplay();
        ASSERT_TRUE(RunUntil([&] { return autoplay->spins() == 2 && game->IsSpinning(); }));
        c.open();
        ASSERT_TRUE(RunUntil([&] { return !game->IsSpinning(); }));
        host->StepSeconds(3);
        if (c.stops) {
            EXPECT_FALSE(autoplay->IsOn());
            EXPECT_EQ(autoplay->lastStop(), Stop::Popup);
            EXPECT_EQ(game->machine().playCount() - startPlayCount, 2) << "no spin after it opened";
        } else {
            EXPECT_TRUE(autoplay->IsOn());
            EXPECT_GT(game->machine().playCount() - startPlayCount, 2);
        }
        TearDown();
    }
}

TEST_F(AutoplayTest, APopupOpenKeepsItFromStarting) {
    Start(4, 100000, 3, 20);
    ASSERT_TRUE(Tap(paytable::AREA));
    game->ToggleAutoplay();
    EXPECT_FALSE(autoplay->IsOn());
    host->StepSeconds(2);
    EXPECT_EQ(game->machine().playCount(), 0);
}

// The free games of a series: autoplay presses START as a player would, the series plays, and
// its summary (a popup with nothing to start) stops autoplay.
TEST_F(AutoplayTest, PressesTheFreeGamesStartButtonAndStopsAtTheSummary) {
    Start(6, 100000, 3, 20, /*firstScatterDue=*/true);
    game->ToggleAutoplay();
    ASSERT_TRUE(RunUntil([&] { return Find("Start Button") != nullptr; }, 20));
    ASSERT_TRUE(RunUntil([&] { return Find("Start Button") == nullptr; }, 2)) << "START pressed";
    ASSERT_TRUE(RunUntil([&] { return game->freeGamesCaption() && game->machine().freeLeft() < game->machine().freeTotal(); }, 5));
    EXPECT_TRUE(autoplay->IsOn());
    ASSERT_TRUE(RunUntilStopped(12 * 10 + 60));
    EXPECT_EQ(autoplay->lastStop(), Stop::Popup);
    auto* result = Find("ResultLabel");
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->label->text.rfind("FINISHED", 0), 0u) << "stopped at the summary";
    EXPECT_EQ(autoplay->spins(), 1) << "free games are not spin-button presses";
    EXPECT_EQ(game->machine().freeTotal(), 0);
    EXPECT_EQ(SecurityPlayerPrefs::GetInt(keys::FREE_SERIES, 0), 1) << "the series is counted at its end";
    ExpectLedger(1);
    EXPECT_GE(game->machine().playCount(), 1 + 12);
}
