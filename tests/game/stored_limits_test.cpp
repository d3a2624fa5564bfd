// Stored numbers that play can't reach (an edited or damaged save) are brought into ranges
// where none of the game's arithmetic overflows; numbers play can reach stay as they are.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "SpinFixture.h"
#include "game/save/StoredKeys.h"

TEST_F(SpinFixture, StoredNumbersNearTheirLimitsNeitherWrapNorOverflow) {
    struct Case {
        const char* key;
        std::string stored;
        // What the game holds after its start, and what the store holds after one winning spin.
        std::function<void(const Machine&)> afterStart;
        std::function<void(const Machine&)> afterSpin;
    };
    // A spin that wins more than its cost of 60: a balance at the limit would pass it.
    const uint64_t seed = FindSeed([](const Machine& g) { return g.win() > 60 && g.scatter() == 0; });
    const std::vector<Case> cases = {
        // At the limit the win is paid up to it, never beyond: kept there at the settlement.
        {keys::CREDIT, "9223372036854775807", [](const Machine& m) { EXPECT_EQ(m.credit(), Machine::CREDIT_LIMIT); },
         [](const Machine& m) {
             const int64_t credit = SecurityPlayerPrefs::GetLong(keys::CREDIT, -1);
             EXPECT_EQ(credit, std::min(Machine::CREDIT_LIMIT, Machine::CREDIT_LIMIT - 60 + m.win()));
             EXPECT_EQ(m.credit(), credit);
         }},
        // Too few credits to spin: the free-credits popup, nothing taken.
        {keys::CREDIT, "-9223372036854775808", [](const Machine& m) { EXPECT_EQ(m.credit(), 0); },
         [](const Machine&) { EXPECT_EQ(SecurityPlayerPrefs::GetInt(keys::PLAY_COUNT, 0), 0); }},
        {keys::CREDIT, "777777", [](const Machine& m) { EXPECT_EQ(m.credit(), 777777); }, [](const Machine&) {}},
        {keys::BET, "2147483647", [](const Machine& m) { EXPECT_EQ(m.bet(), Machine::BET_LIMIT); },
         [](const Machine&) { EXPECT_GE(SecurityPlayerPrefs::GetLong(keys::WIN_ALL, -1), 0); }},
        {keys::BET, "12", [](const Machine& m) { EXPECT_EQ(m.bet(), 12); }, [](const Machine&) {}},
        {keys::WIN_ALL, "9223372036854775807", [](const Machine&) {},
         [](const Machine&) {
             const int64_t winAll = SecurityPlayerPrefs::GetLong(keys::WIN_ALL, -1);
             EXPECT_GT(winAll, Machine::CREDIT_LIMIT);
             EXPECT_LT(winAll, Machine::CREDIT_LIMIT + 1000000);
         }},
        {keys::PLAY_COUNT, "2147483647", [](const Machine&) {},
         [](const Machine&) { EXPECT_EQ(SecurityPlayerPrefs::GetInt(keys::PLAY_COUNT, -1), INT_MAX); }},
        {keys::PLAY_COUNT, "-2147483648", [](const Machine& m) { EXPECT_EQ(m.playCount(), 0); },
         [](const Machine&) { EXPECT_EQ(SecurityPlayerPrefs::GetInt(keys::PLAY_COUNT, -1), 1); }},
        {keys::OPEN_COUNT, "2147483647",
         [](const Machine&) { EXPECT_EQ(SecurityPlayerPrefs::GetInt(keys::OPEN_COUNT, -1), INT_MAX); },
         [](const Machine&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.stored);
        host.reset();
        store = platform::MemorySettingsStore();
        StartGame(seed, [&] {
            SecurityPlayerPrefs::SetString(keys::CREDIT, "1000000");
            SecurityPlayerPrefs::SetString(c.key, c.stored);
        });
        c.afterStart(game->machine());
        ASSERT_TRUE(Tap("Spin Button"));
        ASSERT_TRUE(RunUntil([&] { return !game->IsSpinning(); }, 60));
        EXPECT_GE(game->machine().credit(), 0);
        EXPECT_GE(game->machine().win(), 0);
        c.afterSpin(game->machine());
    }
}
