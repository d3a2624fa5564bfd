// A game that stops at any moment of a spin loses nothing and gains nothing: the spin paid
// for is stored with its outcome at the tap, and the next start settles it.
#include <gtest/gtest.h>

#include "SpinFixture.h"
#include "game/Utilities.h"
#include "game/save/StoredKeys.h"
#include "game/widgets/Number.h"

namespace {

class ResumeTest : public SpinFixture {
protected:
    // One frame, then the end-of-frame commit the program makes.
    void StepAndCommit() {
        host->Step();
        ASSERT_TRUE(store.Commit());
    }
    // The game stops here (nothing after the last commit reaches storage) and starts again.
    void QuitAndRestart(uint64_t seed) {
        const auto stored = store.StoredEntries();
        host.reset();
        store = platform::MemorySettingsStore(stored, {});
        StartGame(seed);
    }
    std::array<int, 3> ReelsShown() {
        std::array<int, 3> shown{};
        for (size_t r = 0; r < 3; ++r) shown[r] = game->mainScreen()._reels[r]->CentreIndex();
        return shown;
    }
};

bool WinningWithoutScatter(const Machine& g) { return g.win() > 0 && g.scatter() == 0; }

}  // namespace

TEST_F(ResumeTest, AStopWhileTheReelsTurnNeitherRefundsTheCostNorDrawsAgain) {
    StartGame(FindSeed(WinningWithoutScatter));
    ASSERT_TRUE(Tap("Spin Button"));
    StepAndCommit();
    const auto stops = game->machine().reelIndex();
    const int win = game->machine().win();
    ASSERT_GT(win, 0);
    for (int i = 0; i < 20; ++i) StepAndCommit();  // the reels still turn
    ASSERT_EQ(SecurityPlayerPrefs::GetInt(keys::PLAY_COUNT, 0), 0) << "settled too early for this test";
    EXPECT_EQ(SecurityPlayerPrefs::GetLong(keys::CREDIT, 0), 940);  // the cost is stored at the tap

    QuitAndRestart(4242);  // another seed: whatever it would draw must not matter
    // Before the first frame: the reels at the drawn stops, the spin settled as the cycle would.
    EXPECT_EQ(ReelsShown(), stops);
    EXPECT_TRUE(game->IsSpinning());
    EXPECT_EQ(game->machine().win(), win);
    EXPECT_EQ(SecurityPlayerPrefs::GetLong(keys::CREDIT, 0), 940 + win);
    EXPECT_EQ(SecurityPlayerPrefs::GetLong(keys::WIN_ALL, 0), win);
    EXPECT_EQ(SecurityPlayerPrefs::GetInt(keys::PLAY_COUNT, 0), 1);
    EXPECT_EQ(SecurityPlayerPrefs::GetString(keys::REEL_STOPS, ""), Utilities::ReelStopsText(stops));
    EXPECT_EQ(SecurityPlayerPrefs::GetString(keys::UNFINISHED_SPIN, ""), "");

    // Nothing can be pressed into the spin while its win counts up.
    EXPECT_TRUE(Tap("Spin Button"));
    EXPECT_EQ(SecurityPlayerPrefs::GetInt(keys::PLAY_COUNT, 0), 1);
    EXPECT_TRUE(Tap("Bet Button"));
    EXPECT_EQ(game->machine().bet(), 3);
    ASSERT_TRUE(RunUntil([&] { return !game->IsSpinning(); }));
    EXPECT_EQ(Text("CreditNumber"), Utilities::GroupDigits(940 + win));
    EXPECT_EQ(ReelsShown(), stops);

    // A third start finds nothing left to settle.
    ASSERT_TRUE(store.Commit());
    QuitAndRestart(4242);
    EXPECT_FALSE(game->IsSpinning());
    EXPECT_EQ(SecurityPlayerPrefs::GetInt(keys::PLAY_COUNT, 0), 1);
    EXPECT_EQ(SecurityPlayerPrefs::GetLong(keys::CREDIT, 0), 940 + win);
}

TEST_F(ResumeTest, AStopRightAfterAnAwardKeepsItAndTheNextPaidSpinIsNotForcedToAScatter) {
    // From 100 settled spins on, a player who never had free games is shown the scatter.
    const uint64_t seed = FindSeed([](const Machine& g) { return g.scatter() == 1; }, 100, 0);
    StartGame(seed, [] { SecurityPlayerPrefs::SetInt(keys::PLAY_COUNT, 100); });
    ASSERT_TRUE(Tap("Spin Button"));
    // The frame whose commit holds the settlement is the last one: the game stops there,
    // before the count-up and the award popup.
    for (int i = 0; i < 600 && SecurityPlayerPrefs::GetInt(keys::PLAY_COUNT, 0) == 100; ++i)
        StepAndCommit();
    ASSERT_EQ(SecurityPlayerPrefs::GetInt(keys::PLAY_COUNT, 0), 101);
    ASSERT_EQ(Find("Start Button"), nullptr) << "the award popup is already open";

    QuitAndRestart(seed + 1);
    EXPECT_EQ(SecurityPlayerPrefs::GetInt(keys::FREE_TOTAL, 0), 12);
    EXPECT_EQ(SecurityPlayerPrefs::GetInt(keys::FREE_LEFT, 0), 12);
    EXPECT_EQ(SecurityPlayerPrefs::GetInt(keys::SCATTER_COUNT, 0), 1);
    ASSERT_TRUE(RunUntil([&] { return Find("Start Button") != nullptr; }, 5));
    EXPECT_EQ(Text("ResultLabel"),
              "YOU STILL HAVE\n<size=50><color=#ffff00ff>12</color></size>\nFREE GAMES MORE!");

    // Play the series to its summary and close it.
    bool summary = false;
    for (int frame = 0; frame < 60 * 600 && !summary; ++frame) {
        if (Find("Start Button")) {
            ASSERT_TRUE(Tap("Start Button"));
        }
        host->Step();
        summary = Text("ResultLabel").rfind("FINISHED", 0) == 0;
    }
    ASSERT_TRUE(summary);
    ASSERT_TRUE(Tap("Close Button"));
    ASSERT_TRUE(RunUntil([&] { return !game->IsSpinning() && game->machine().freeTotal() == 0; }));
    ASSERT_GE(SecurityPlayerPrefs::GetInt(keys::SCATTER_COUNT, 0), 1);

    // The next paid spin draws as a player who has had free games: the same draws that a
    // game told of the award makes, not the stops next to the scatters.
    auto drawnWith = [&](int scatterCount) {
        Machine twin = game->machine();
        twin.PayForSpin();
        twin.DrawOutcome(scatterCount, SecurityPlayerPrefs::GetInt(keys::PLAY_COUNT, 0));
        return twin.reelIndex();
    };
    const auto told = drawnWith(SecurityPlayerPrefs::GetInt(keys::SCATTER_COUNT, 0));
    const auto forced = drawnWith(0);
    ASSERT_NE(told, forced);
    ASSERT_TRUE(Tap("Spin Button"));
    EXPECT_EQ(game->machine().reelIndex(), told);
}

TEST_F(ResumeTest, AFreeGameStoppedWhileTheReelsTurnIsSettledAndTheSeriesGoesOn) {
    StartGame(7, [] {
        SecurityPlayerPrefs::SetInt(keys::FREE_TOTAL, 12);
        SecurityPlayerPrefs::SetInt(keys::FREE_LEFT, 5);
        SecurityPlayerPrefs::SetInt(keys::SCATTER_COUNT, 1);
    });
    ASSERT_TRUE(RunUntil([&] { return Find("Start Button") != nullptr; }, 5));
    ASSERT_TRUE(Tap("Start Button"));
    ASSERT_TRUE(RunUntil([&] { return game->IsSpinning(); }, 5));
    StepAndCommit();
    const auto stops = game->machine().reelIndex();
    const int win = game->machine().win();
    const int64_t credit = game->machine().credit();
    EXPECT_EQ(credit, 1000) << "a free game costs nothing";
    ASSERT_EQ(SecurityPlayerPrefs::GetInt(keys::FREE_LEFT, 0), 5) << "settled too early for this test";

    QuitAndRestart(99);
    EXPECT_EQ(ReelsShown(), stops);
    EXPECT_EQ(SecurityPlayerPrefs::GetInt(keys::FREE_LEFT, 0), game->machine().scatter() ? 16 : 4);
    EXPECT_EQ(SecurityPlayerPrefs::GetLong(keys::CREDIT, 0), credit + win);
    EXPECT_EQ(SecurityPlayerPrefs::GetLong(keys::WIN_ALL, 0), win);
    EXPECT_EQ(SecurityPlayerPrefs::GetInt(keys::PLAY_COUNT, 0), 1);
    if (game->machine().scatter()) GTEST_SKIP() << "this seed retriggers; the series' continuation is shown elsewhere";
    // No resumption popup: the series goes on as after any free game.
    ASSERT_TRUE(RunUntil([&] {
        auto* caption = game->freeGamesCaption();
        return caption && !caption->children().empty() && caption->children()[0]->label &&
               caption->children()[0]->label->text == "FREE GAMES 8 OF 12";
    }, 30));
    EXPECT_EQ(Find("Start Button"), nullptr);
    ASSERT_TRUE(RunUntil([&] { return SecurityPlayerPrefs::GetInt(keys::PLAY_COUNT, 0) == 2; }, 30));
    EXPECT_EQ(SecurityPlayerPrefs::GetInt(keys::FREE_LEFT, 0), 3);
}

TEST_F(ResumeTest, AnUnfinishedSpinThatDoesNotBelongToTheSaveIsDroppedWithoutPayingIt) {
    // number|stops|win|scatter|cost|freeLeft|freeTotal|freeWin, against a save of 0 settled
    // spins and no free games.
    const std::pair<const char*, std::string> cases[] = {
        {"not a record", "hello"},
        {"a stop off the strip", "1|2|4|22|0|0|60|0|0|0"},
        {"an earlier spin", "5|2|4|4|0|0|60|0|0|0"},
        {"another free-games state", "1|2|4|4|0|0|0|3|12|0"},
        {"a paid spin without its cost", "1|2|4|4|0|0|0|0|0|0"},
    };
    for (const auto& [what, record] : cases) {
        SCOPED_TRACE(what);
        host.reset();
        store = platform::MemorySettingsStore();
        StartGame(3, [&, record = record] {
            SecurityPlayerPrefs::SetLong(keys::CREDIT, 940);
            SecurityPlayerPrefs::SetString(keys::UNFINISHED_SPIN, record);
        });
        EXPECT_FALSE(game->IsSpinning());
        EXPECT_EQ(SecurityPlayerPrefs::GetLong(keys::CREDIT, 0), 940);
        EXPECT_EQ(SecurityPlayerPrefs::GetInt(keys::PLAY_COUNT, 0), 0);
        EXPECT_EQ(SecurityPlayerPrefs::GetString(keys::UNFINISHED_SPIN, ""), "");
    }
    // The same record where it belongs is settled.
    host.reset();
    store = platform::MemorySettingsStore();
    StartGame(3, [] {
        SecurityPlayerPrefs::SetLong(keys::CREDIT, 940);
        SecurityPlayerPrefs::SetString(keys::UNFINISHED_SPIN, "1|2|4|4|0|0|60|0|0|0");
    });
    EXPECT_EQ(SecurityPlayerPrefs::GetInt(keys::PLAY_COUNT, 0), 1);
    EXPECT_EQ(SecurityPlayerPrefs::GetString(keys::REEL_STOPS, ""), "2|4|4");
}
