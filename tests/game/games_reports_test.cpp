// The game's reports to the games service and its two buttons, against a recording service.
#include <gtest/gtest.h>

#include <algorithm>

#include "RecordingGamesService.h"
#include "SpinFixture.h"
#include "engine/Audio.h"
#include "game/services/GPGSIds.h"
#include "game/services/GamesCatalog.h"

using Status = platform::GamesService::SignInStatus;

namespace {

// Held as a std::string so that the expected texts below can be joined to it with +.
const std::string LEADERBOARD = GPGSIds::leaderboard_total_winnings;

// The text the recording service keeps for a posted score: the word, the leaderboard's id and the
// total, so Score(48250) ends in " 48250". The total is 64 bits wide because one case goes beyond
// 32.
std::string Score(int64_t total) { return "score " + LEADERBOARD + " " + std::to_string(total); }
// An achievement is expected at 100, a full unlock; no test here accepts partial progress.
std::string Progress(const std::string& id) { return "progress " + id + " 100"; }

// Both predicates are handed to FindSeed and demand that there is no scatter, so the two kinds of
// spin differ only in whether they pay.
bool WinningWithoutScatter(const Machine& g) { return g.win() > 0 && g.scatter() == 0; }
bool Losing(const Machine& g) { return g.win() == 0 && g.scatter() == 0; }

// Sign-in answers wait in the recording service until Deliver() is called. A test can therefore
// look at the game between the question and its answer, and must call Deliver() before it expects
// what follows from the answer.
class GamesReportsTest : public SpinFixture {
protected:
    // The game gets the address of the member, so this has to happen before the first StartGame.
    // Tests that later assign a fresh RecordingGamesService replace the contents and keep the
    // address valid.
    GamesReportsTest() { services.games = &games; }

    // Starts the game with the player signed in (or not) once the start-up's answer is in.
    void Start(uint64_t seed, bool signedIn, const std::function<void()>& prepare = nullptr) {
        // Set before StartGame, because the start-up itself asks for the silent sign-in.
        games.silentAnswer = signedIn ? Status::Success : Status::Canceled;
        StartGame(seed, prepare);
        // Deliver comes before the clearing: the answer makes the game report its stored total,
        // and that report must be dropped too. Afterwards the list holds only what the test itself
        // causes.
        games.Deliver();
        games.calls.clear();
    }
    // Plays one whole spin, from the tap to the end of the settlement. A failed ASSERT leaves only
    // this helper, not the test that called it.
    void Spin() {
        ASSERT_TRUE(Tap("Spin Button"));
        ASSERT_TRUE(RunUntil([&] { return !game->IsSpinning(); }));
        games.Deliver();
    }
    // What the settlement must report for the spin that just ended: the stored total, then
    // one unlock per entry of 1 … 9 in line order.
    std::vector<std::string> ExpectedReports() const {
        // Read from the store when called, so call it after Spin(); before the spin it would give
        // the old total.
        std::vector<std::string> want{Score(SecurityPlayerPrefs::GetLong("WinAll", 0))};
        // Goes over all entries of winType, not just those of the lines played. Type 1 takes id 0
        // and type 9 takes id 8; 0 and values above 9, such as 12, have no achievement and are
        // passed over.
        for (int type : game->machine().winType())
            if (type >= 1 && type <= 9) want.push_back(Progress(game->achievementIds()[size_t(type - 1)]));
        return want;
    }

    RecordingGamesService games;
};

// A seed whose first spin at bet 3 on `lines` lines satisfies wanted.

}  // namespace

// The order is pinned in two steps: the game's list against the ids written out here, then the
// catalog against the game's list. A swap in either one fails with the win type's number.
TEST(GamesIds, AchievementsFollowTheWinTypesAndTheCatalogListsThemInThatOrder) {
    platform::FakeClock clock(*platform::ParseIsoUtc("2026-12-23T09:00:00Z"));
    Game g(1, clock, nullptr);
    // Index i stands for win type i + 1, so the triple diamond is type 1 and the cherry type 9.
    const char* byWinType[] = {GPGSIds::achievement_triple_diamond, GPGSIds::achievement_any_diamond,
                               GPGSIds::achievement_red_seven,      GPGSIds::achievement_purple_seven,
                               GPGSIds::achievement_any_seven,      GPGSIds::achievement_triple_bar,
                               GPGSIds::achievement_double_bar,     GPGSIds::achievement_single_bar,
                               GPGSIds::achievement_cherry};
    const platform::GamesCatalog catalog = GameGamesCatalog();
    // An ASSERT, since the loop below indexes the catalog up to entry 8.
    ASSERT_EQ(catalog.achievements.size(), 9u);
    for (size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(g.achievementIds()[i], byWinType[i]) << "win type " << i + 1;
        EXPECT_EQ(catalog.achievements[i].id, g.achievementIds()[i]) << "win type " << i + 1;
        EXPECT_FALSE(catalog.achievements[i].name.empty());
        EXPECT_FALSE(catalog.achievements[i].description.empty());
    }
    EXPECT_EQ(catalog.leaderboard.id, LEADERBOARD);
    EXPECT_EQ(catalog.leaderboard.title, "TOTAL WINNINGS");
    EXPECT_EQ(catalog.formatScore(1234567), "1,234,567");
}

TEST_F(GamesReportsTest, TheStartUpSignInReportsTheStoredTotalAtOnceAndMarksThePlayerAuthenticated) {
    struct Case {
        const char* what;
        Status answer;
        std::function<void()> prepare;
        std::vector<std::string> reports;
        std::string authenticated;
    };
    // 5000000000 is above 4294967296, so a total cut to 32 bits anywhere on its way would arrive
    // as 705032704 and fail. The two refused sign-ins have a stored total on purpose: it must stay
    // unreported.
    const Case cases[] = {
        {"a new player", Status::Success, nullptr, {Score(0)}, "True"},
        {"an existing player", Status::Success, [] { SecurityPlayerPrefs::SetLong("WinAll", 48250); }, {Score(48250)},
         "True"},
        {"a total beyond 32 bits", Status::Success, [] { SecurityPlayerPrefs::SetLong("WinAll", 5000000000); },
         {Score(5000000000)}, "True"},
        {"a cancelled sign-in", Status::Canceled, [] { SecurityPlayerPrefs::SetLong("WinAll", 48250); }, {}, ""},
        {"a failed sign-in", Status::InternalError, [] { SecurityPlayerPrefs::SetLong("WinAll", 48250); }, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The store outlives each round's game, so the total and the "Authenticated" mark of the
        // case before have to go first.
        store.DeleteAll();
        games = RecordingGamesService{};
        games.silentAnswer = c.answer;
        StartGame(1, c.prepare);
        // Only the question has been asked so far; a score sent ahead of the answer would show up
        // here.
        ASSERT_EQ(games.calls, std::vector<std::string>{"silent sign-in"});
        EXPECT_EQ(SecurityPlayerPrefs::GetString("Authenticated", ""), "");  // not before the answer
        games.Deliver();
        // Before any spin: nothing has been played yet.
        EXPECT_EQ(SecurityPlayerPrefs::GetInt("PlayCount", 0), 0);
        EXPECT_EQ(games.Reports(), c.reports);
        EXPECT_EQ(games.Screens(), std::vector<std::string>{});
        EXPECT_EQ(SecurityPlayerPrefs::GetString("Authenticated", ""), c.authenticated);
        // The game goes before the next round empties the store and replaces the service it was
        // using.
        host.reset();
    }
}

TEST_F(GamesReportsTest, OnlyAWinningSpinOfASignedInPlayerReports) {
    struct Case {
        const char* what;
        bool signedIn;
        bool (*outcome)(const Machine&);
        bool reports;
    };
    const Case cases[] = {
        {"winning, signed in", true, WinningWithoutScatter, true},
        {"winning, signed out", false, WinningWithoutScatter, false},
        {"losing, signed in", true, Losing, false},
        {"losing, signed out", false, Losing, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store.DeleteAll();
        games = RecordingGamesService{};
        // FindSeed vouches only for the first spin, so each case starts a new game with its seed
        // and spins once.
        Start(FindSeed(c.outcome), c.signedIn);
        Spin();
        EXPECT_EQ(games.Reports(), c.reports ? ExpectedReports() : std::vector<std::string>{});
        // With −1 as the default a missing total fails here, whereas the 0 in ExpectedReports
        // would match a game that reported 0 and stored nothing.
        if (c.reports) { EXPECT_EQ(games.Reports().front(), Score(SecurityPlayerPrefs::GetLong("WinAll", -1))); }
        host.reset();
    }
}

TEST_F(GamesReportsTest, AWinTypeOnSeveralLinesIsReportedOncePerLine) {
    // Type 8 is the single bar, and exactly three lines must show it; the same unlock is then
    // expected three times and not merged into one.
    Start(FindSeed([](const Machine& g) {
              return g.scatter() == 0 && std::count(g.winType().begin(), g.winType().end(), 8) == 3;
          }),
          true);
    Spin();
    const auto reports = games.Reports();
    EXPECT_EQ(std::count(reports.begin(), reports.end(), Progress(GPGSIds::achievement_single_bar)), 3);
    EXPECT_EQ(reports.front(), Score(game->machine().win()));  // the first win of this player is the total
    EXPECT_EQ(reports, ExpectedReports());
}

TEST_F(GamesReportsTest, EntriesOfLinesNotPlayedThisSpinAreReportedWithTheirLastValue) {
    // One line played; lines 3, 5 and 13 still hold what an earlier 20-line evaluation left there.
    const uint64_t seed = FindSeed([](const Machine& g) {
        return g.scatter() == 0 && g.winType()[0] >= 1 && g.winType()[0] <= 9;
    }, 0, 0, 1);
    // The stored payline makes the game start on one line, the same number the seed was searched
    // with. With another number the spin found would not be the one played.
    Start(seed, true, [] { SecurityPlayerPrefs::SetInt("Payline", 1); });
    Machine& machine = game->machine();
    ASSERT_EQ(machine.linesPlayed(), 1);
    machine.SetLinesPlayed(20);
    // Reel 0 shows a cherry over a double diamond, reels 1 and 2 a triple diamond on the lower row.
    machine.SetReelItems({{{Machine::CHERRY, Machine::DOUBLE_DIAMOND, 0}, {Machine::TRIPLE_DIAMOND, 0, 0},
                           {Machine::TRIPLE_DIAMOND, 0, 0}}});
    machine.GetWin();
    machine.SetLinesPlayed(1);
    ASSERT_EQ(machine.winType()[2], 9);   // three cherries
    ASSERT_EQ(machine.winType()[4], 12);  // one cherry: no achievement
    ASSERT_EQ(machine.winType()[12], 2);  // any diamond
    Spin();
    const std::vector<std::string> want{
        Score(machine.win()), Progress(game->achievementIds()[size_t(machine.winType()[0] - 1)]),
        Progress(GPGSIds::achievement_cherry), Progress(GPGSIds::achievement_any_diamond)};
    EXPECT_EQ(games.Reports(), want);
}

TEST_F(GamesReportsTest, TheButtonsPlayTheirSoundAndShowTheScreenSigningInFirstWhenNeeded) {
    struct Case {
        const char* what;
        bool achievements;  // else the leaderboard
        bool signedIn;
        Status answer;      // of the interactive sign-in
        std::vector<std::string> calls;
    };
    const std::string board = "leaderboard screen " + LEADERBOARD;
    // The signed-in rows carry Canceled as the answer, so a needless sign-in would both appear in
    // the calls and keep the screen away.
    const Case cases[] = {
        {"leaderboard, signed in", false, true, Status::Canceled, {board}},
        // A sign-in reports what the store holds before the screen shows.
        {"leaderboard, signing in", false, false, Status::Success, {"interactive sign-in", Score(0), board}},
        {"leaderboard, sign-in cancelled", false, false, Status::Canceled, {"interactive sign-in"}},
        {"leaderboard, sign-in failed", false, false, Status::InternalError, {"interactive sign-in"}},
        {"achievements, signed in", true, true, Status::Canceled, {"achievements screen"}},
        {"achievements, signing in", true, false, Status::Success,
         {"interactive sign-in", Score(0), "achievements screen"}},
        {"achievements, sign-in cancelled", true, false, Status::Canceled, {"interactive sign-in"}},
        {"achievements, sign-in failed", true, false, Status::InternalError, {"interactive sign-in"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        games = RecordingGamesService{};
        Start(1, c.signedIn);
        games.interactiveAnswer = c.answer;
        // Drops the sounds of the start-up, so that the history holds only what the press plays.
        engine::Audio::ClearHistory();
        // The sound comes first: by the handler's first call to the service it has started.
        std::vector<std::string> soundsBeforeTheService;
        games.onCall = [&](const std::string&) {
            if (!soundsBeforeTheService.empty()) return;
            for (const auto& played : engine::Audio::History()) soundsBeforeTheService.push_back(played.clip);
            if (soundsBeforeTheService.empty()) soundsBeforeTheService.push_back("<none>");
        };
        if (c.achievements) {
            game->OnAchievement();  // the settings popup's button
        } else {
            ASSERT_TRUE(Tap("Leaderboard Button"));
        }
        // Checked before Deliver(), so the handler must reach the service during the press itself.
        EXPECT_EQ(soundsBeforeTheService, std::vector<std::string>{"Sounds/button"});
        games.Deliver();
        EXPECT_EQ(games.calls, c.calls);
        host.reset();
    }
}

TEST_F(GamesReportsTest, TheButtonsWorkDuringASpin) {
    Start(FindSeed(WinningWithoutScatter), true);
    ASSERT_TRUE(Tap("Spin Button"));
    // Guards the test's point: without a running spin the two presses below would prove nothing
    // new.
    ASSERT_TRUE(game->IsSpinning());
    ASSERT_TRUE(Tap("Leaderboard Button"));
    game->OnAchievement();
    EXPECT_EQ(games.Screens(), (std::vector<std::string>{"leaderboard screen " + LEADERBOARD, "achievements screen"}));
}
