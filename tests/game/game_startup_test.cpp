/*
 * Starts a Game on an in-memory store and a fake clock, and checks what start-up reads, corrects
 * and writes back, and in which order its steps run. Tests put entries into the store first, call
 * StartGame, then look at the game, the store or the recorded steps. Every StartGame builds a new
 * Game over the same store, so calling it again plays the next start of the same installation.
 * Tests that need independent cases empty the store between them.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "game/Game.h"
#include "game/machine/Machine.h"
#include "game/save/SecurityPlayerPrefs.h"
#include "platform/clock/Clock.h"
#include "platform/store/SettingsStore.h"

using namespace std::chrono_literals;

namespace {

// Holds what outlasts a single start, the store and the clock, beside the current Game and the
// steps it reported.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override { SecurityPlayerPrefs::SetStore(&store); }
    // The preferences are reached through static calls, so the pointer is taken back before the
    // store member is destroyed.
    void TearDown() override { SecurityPlayerPrefs::SetStore(nullptr); }

    // A new game, whose start-up steps that belong to the screen and the services are
    // recorded in steps.
    Game& StartGame() {
        steps.clear();
        // This replaces the Game of the previous call, so a reference returned earlier is no
        // longer valid; copy out any value needed across two starts.
        game = std::make_unique<Game>(1, clock, nullptr);
        // The observer has to be in place before Start, or the first steps would go unrecorded.
        game->ObserveStartup([this](const std::string& step) { steps.push_back(step); });
        game->Start();
        return *game;
    }

    platform::MemorySettingsStore store;
    // The expected gift times in the tests count from this 09:00 UTC.
    platform::FakeClock clock{*platform::ParseIsoUtc("2026-12-23T09:00:00Z")};
    std::unique_ptr<Game> game;
    std::vector<std::string> steps;
};

}  // namespace

TEST_F(StartupTest, FirstStartTakesTheNewPlayersDefaultsAndStoresGiftTimesAndOpenCount) {
    Game& g = StartGame();
    EXPECT_EQ(g.machine().credit(), 1000);
    EXPECT_EQ(g.machine().bet(), 3);
    EXPECT_EQ(g.machine().linesPlayed(), 20);
    EXPECT_EQ(g.machine().freeTotal(), 0);
    EXPECT_EQ(g.machine().freeLeft(), 0);
    EXPECT_EQ(g.machine().playCount(), 0);
    EXPECT_EQ(g.machine().reelIndex(), (std::array<int, 3>{2, 4, 4}));
    EXPECT_TRUE(g.IsSoundOn());
    EXPECT_FALSE(g.IsReviewed());
    // On a first start the waits are five minutes for hourly and one hour for daily, whatever the
    // names suggest.
    EXPECT_EQ(g.gifts().hourly, clock.UtcNow() + 5min);
    EXPECT_EQ(g.gifts().daily, clock.UtcNow() + 1h);

    // The stored text is the UTC time without a zone mark: 09:00 plus five minutes.
    EXPECT_EQ(SecurityPlayerPrefs::GetString("hourly", ""), "2026-12-23 09:05:00");
    EXPECT_EQ(SecurityPlayerPrefs::GetString("daily", ""), "2026-12-23 10:00:00");
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("OpenCount", 0), 1);
    // Exactly those three entries: nothing else is written by a first start.
    EXPECT_EQ(store.Entries().size(), 3u);

    // The tables are in place, and the default stops show the scatter on every centre row.
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(Machine::REEL[size_t(r)][size_t(g.machine().reelIndex()[size_t(r)])], Machine::SCATTER);
    // With 20 lines played by default, index 19 is the last line in use.
    EXPECT_EQ(Machine::PAYLINE[19], (std::array<int, 3>{2, 2, 0}));
}

TEST_F(StartupTest, StepsRunInTheirOrderAndUnfinishedFreeGamesAreOfferedLast) {
    SecurityPlayerPrefs::SetInt("OpenCount", 6);  // the seventh start fetches the promotion
    SecurityPlayerPrefs::SetInt("FreeTotal", 12);
    SecurityPlayerPrefs::SetInt("FreeLeft", 7);
    StartGame();
    // Comparing the whole list fixes the order and rules out extra steps. "promotion" and "resume
    // free games" are here only because of the entries stored above; the next test has starts
    // without them.
    EXPECT_EQ(steps, (std::vector<std::string>{"views", "screen", "promotion", "sign-in", "reminders",
                                                 "video ads", "resume free games"}));
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("OpenCount", 0), 7);
}

TEST_F(StartupTest, OpenCountCountsOnAndThePromotionWaitsForTheSeventhStart) {
    // The store is not emptied between rounds, so each start finds the count the one before it
    // left.
    for (int start = 1; start <= 7; ++start) {
        StartGame();
        const bool fetched = std::find(steps.begin(), steps.end(), "promotion") != steps.end();
        EXPECT_EQ(fetched, start == 7) << "start " << start;
        EXPECT_EQ(SecurityPlayerPrefs::GetInt("OpenCount", 0), start);
        const bool resumed = std::find(steps.begin(), steps.end(), "resume free games") != steps.end();
        EXPECT_FALSE(resumed);
    }
}

TEST_F(StartupTest, CreditsComeFromA64BitEntryElseAn32BitOne) {
    SecurityPlayerPrefs::SetInt("Credit", 4321);
    EXPECT_EQ(StartGame().machine().credit(), 4321);
    // This is above the largest 32-bit value, 2,147,483,647, so a credit passed through 32 bits on
    // the way would not come back whole.
    SecurityPlayerPrefs::SetLong("Credit", 5000000000LL);
    EXPECT_EQ(StartGame().machine().credit(), 5000000000LL);
}

TEST_F(StartupTest, StoredGiftTimesAreKeptAndWrittenBackInTheSameForm) {
    // Each within its period of the start (a time further ahead comes within it: gift_clock_test).
    SecurityPlayerPrefs::SetString("hourly", "2026-12-23 09:30:00");
    // This lies 23 and a half hours after the 09:00 start, the hourly one 30 minutes after it.
    SecurityPlayerPrefs::SetString("daily", "2026-12-24 08:30:00");
    auto& g = StartGame();
    EXPECT_EQ(platform::FormatDateTime(g.gifts().hourly), "2026-12-23 09:30:00");
    EXPECT_EQ(SecurityPlayerPrefs::GetString("hourly", ""), "2026-12-23 09:30:00");
    EXPECT_EQ(platform::FormatDateTime(g.gifts().daily), "2026-12-24 08:30:00");
    EXPECT_EQ(SecurityPlayerPrefs::GetString("daily", ""), "2026-12-24 08:30:00");
}

TEST_F(StartupTest, UnreadableStoredTextsTakeTheirDefaults) {
    struct Case {
        const char* key;
        const char* stored;
        std::function<void(const Game&)> check;
    };
    const auto now = clock.UtcNow();
    // Texts that cannot be read give the default, while numbers out of range are treated by key.
    // Payline is brought into 1 to 20, so 25 gives 20; Bet is raised to at least 1, but 12 stays.
    // Reel is taken whole or not at all: it needs exactly three numbers from 0 to 21, so "0|21|7"
    // is kept and "1|2|22" falls back to 2, 4, 4. Booleans ignore case, yet "1" does not count as
    // true.
    const std::vector<Case> cases = {
        {"isSound", "yes", [](const Game& g) { EXPECT_TRUE(g.IsSoundOn()); }},
        {"isSound", "FALSE", [](const Game& g) { EXPECT_FALSE(g.IsSoundOn()); }},
        {"isReview1.2.1", "true", [](const Game& g) { EXPECT_TRUE(g.IsReviewed()); }},
        {"isReview1.2.1", "1", [](const Game& g) { EXPECT_FALSE(g.IsReviewed()); }},
        {"hourly", "23.12.2026 09:05:00", [now](const Game& g) { EXPECT_EQ(g.gifts().hourly, now + 5min); }},
        {"daily", "not a date", [now](const Game& g) { EXPECT_EQ(g.gifts().daily, now + 1h); }},
        {"Reel", "1|2", [](const Game& g) { EXPECT_EQ(g.machine().reelIndex(), (std::array<int, 3>{2, 4, 4})); }},
        {"Reel", "1|2|22", [](const Game& g) { EXPECT_EQ(g.machine().reelIndex(), (std::array<int, 3>{2, 4, 4})); }},
        {"Reel", "-1|0|0", [](const Game& g) { EXPECT_EQ(g.machine().reelIndex(), (std::array<int, 3>{2, 4, 4})); }},
        {"Reel", "a|b|c", [](const Game& g) { EXPECT_EQ(g.machine().reelIndex(), (std::array<int, 3>{2, 4, 4})); }},
        {"Reel", "1|2|3|4", [](const Game& g) { EXPECT_EQ(g.machine().reelIndex(), (std::array<int, 3>{2, 4, 4})); }},
        {"Reel", "0|21|7", [](const Game& g) { EXPECT_EQ(g.machine().reelIndex(), (std::array<int, 3>{0, 21, 7})); }},
        {"Payline", "0", [](const Game& g) { EXPECT_EQ(g.machine().linesPlayed(), 1); }},
        {"Payline", "25", [](const Game& g) { EXPECT_EQ(g.machine().linesPlayed(), 20); }},
        {"Payline", "7", [](const Game& g) { EXPECT_EQ(g.machine().linesPlayed(), 7); }},
        {"Bet", "0", [](const Game& g) { EXPECT_EQ(g.machine().bet(), 1); }},
        {"Bet", "-4", [](const Game& g) { EXPECT_EQ(g.machine().bet(), 1); }},
        {"Bet", "12", [](const Game& g) { EXPECT_EQ(g.machine().bet(), 12); }},  // kept: the bet button wraps it
        {"Bet", "three", [](const Game& g) { EXPECT_EQ(g.machine().bet(), 3); }},
    };
    for (const auto& c : cases) {
        // Every start writes entries of its own, such as the gift times, so the store is emptied
        // to leave only this case's entry.
        SecurityPlayerPrefs::DeleteAll();
        // Numbers go in as text too: "7" under Payline must read as 7.
        SecurityPlayerPrefs::SetString(c.key, c.stored);
        // The checks sit in lambdas, so the trace is what ties a failure to its key and text.
        SCOPED_TRACE(std::string(c.key) + " = " + c.stored);
        c.check(StartGame());
    }
}

TEST_F(StartupTest, AnUnreadableGiftTimeIsReplacedInTheStoreSoTheNextStartAgrees) {
    SecurityPlayerPrefs::SetString("daily", "garbage");
    auto& first = StartGame();
    // The time is copied out because the next StartGame replaces the Game that first refers to.
    const auto daily = first.gifts().daily;
    // The replacement made at 09:00 is 10:00. Had it not been stored, the second start at 09:10
    // would work out 10:10 instead.
    clock.Advance(10min);
    EXPECT_EQ(StartGame().gifts().daily, daily);
}

// A stored number that does not decode takes its default and is said once a start, with its
// key and what it holds: never dropped without a word.
TEST_F(StartupTest, AStoredNumberThatDoesNotDecodeIsSaidOnceWithItsKey) {
    std::vector<std::string> log;
    // The sink is global and refers to the local log, so it must be reset before this test
    // returns. The checks use EXPECT, which carries on after a failure; an ASSERT would leave
    // before the reset.
    engine::SetLogSink([&](engine::LogLevel, const std::string& line) { log.push_back(line); });
    struct Case {
        const char* key;
        const char* stored;
        const char* said;
        std::function<void(const Game&)> check;
    };
    // A number must fill the whole text, so "12abc" does not read as 12, and 99999999999 fails for
    // not fitting 32 bits. The escape byte in the second case must appear in the message as the
    // four characters \x1B.
    const Case cases[] = {
        {"Credit", "12abc", "\"Credit\" holds \"12abc\", not a 64-bit integer; it reads as its default",
         [](const Game& g) { EXPECT_EQ(g.machine().credit(), 1000); }},
        {"Credit", "1e3\x1b[2J", "\"Credit\" holds \"1e3\\x1B[2J\", not a 64-bit integer",
         [](const Game& g) { EXPECT_EQ(g.machine().credit(), 1000); }},
        {"Bet", "three", "\"Bet\" holds \"three\", not a 32-bit integer; it reads as its default",
         [](const Game& g) { EXPECT_EQ(g.machine().bet(), 3); }},
        {"FreeTotal", "99999999999", "\"FreeTotal\" holds \"99999999999\", not a 32-bit integer",
         [](const Game& g) { EXPECT_EQ(g.machine().freeTotal(), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.stored);
        SecurityPlayerPrefs::DeleteAll();
        SecurityPlayerPrefs::SetString(c.key, c.stored);
        // Cleared just before the start, so that only its own lines are counted.
        log.clear();
        c.check(StartGame());
        int said = 0;
        // Each line containing the expected fragment adds one; a total of exactly 1 rules out both
        // silence and a repeated message.
        for (const auto& line : log) said += line.find(c.said) != std::string::npos;
        EXPECT_EQ(said, 1);
    }
    // A 64-bit credit is a number, not a fault.
    SecurityPlayerPrefs::DeleteAll();
    SecurityPlayerPrefs::SetLong("Credit", 5'000'000'000);
    log.clear();
    EXPECT_EQ(StartGame().machine().credit(), 5'000'000'000);
    // No line may name the key at all, whatever its wording.
    for (const auto& line : log) EXPECT_EQ(line.find("Credit"), std::string::npos) << line;
    engine::SetLogSink(nullptr);
}
