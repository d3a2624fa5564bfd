// Stored numbers that play can't reach (an edited or damaged save) are brought into ranges
// where none of the game's arithmetic overflows; numbers play can reach stay as they are.
#include <gtest/gtest.h>

#include <climits>

#include "SpinFixture.h"
#include "game/save/StoredKeys.h"

TEST_F(SpinFixture, StoredNumbersNearTheirLimitsNeitherWrapNorOverflow) {
    struct Case {
        const char* key;
        std::string stored;
        // What the game holds after its start, and what the store holds after one winning spin.
        std::function<void(Game&)> afterStart;
        std::function<void()> afterSpin;
    };
    const uint64_t seed = FindSeed([](const Game& g) { return g._win > 0 && g._scatter == 0; });
    const std::vector<Case> cases = {
        {keys::CREDIT, "9223372036854775807", [](Game& g) { EXPECT_EQ(g._credit, Game::CREDIT_LIMIT); },
         [] {
             const int64_t credit = SecurityPlayerPrefs::GetLong(keys::CREDIT, -1);
             EXPECT_GT(credit, Game::CREDIT_LIMIT - 60);
             EXPECT_LT(credit, Game::CREDIT_LIMIT + 1000000);
         }},
        // Too few credits to spin: the free-credits popup, nothing taken.
        {keys::CREDIT, "-9223372036854775808", [](Game& g) { EXPECT_EQ(g._credit, 0); },
         [] { EXPECT_EQ(SecurityPlayerPrefs::GetInt(keys::PLAY_COUNT, 0), 0); }},
        {keys::CREDIT, "777777", [](Game& g) { EXPECT_EQ(g._credit, 777777); }, [] {}},
        {keys::BET, "2147483647", [](Game& g) { EXPECT_EQ(g._bet, Game::BET_LIMIT); },
         [] { EXPECT_GE(SecurityPlayerPrefs::GetLong(keys::WIN_ALL, -1), 0); }},
        {keys::BET, "12", [](Game& g) { EXPECT_EQ(g._bet, 12); }, [] {}},
        {keys::WIN_ALL, "9223372036854775807", [](Game&) {},
         [] {
             const int64_t winAll = SecurityPlayerPrefs::GetLong(keys::WIN_ALL, -1);
             EXPECT_GT(winAll, Game::CREDIT_LIMIT);
             EXPECT_LT(winAll, Game::CREDIT_LIMIT + 1000000);
         }},
        {keys::PLAY_COUNT, "2147483647", [](Game&) {},
         [] { EXPECT_EQ(SecurityPlayerPrefs::GetInt(keys::PLAY_COUNT, -1), INT_MAX); }},
        {keys::PLAY_COUNT, "-2147483648", [](Game& g) { EXPECT_EQ(g._playCount, 0); },
         [] { EXPECT_EQ(SecurityPlayerPrefs::GetInt(keys::PLAY_COUNT, -1), 1); }},
        {keys::OPEN_COUNT, "2147483647", [](Game&) { EXPECT_EQ(SecurityPlayerPrefs::GetInt(keys::OPEN_COUNT, -1), INT_MAX); },
         [] {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.stored);
        host.reset();
        store = platform::MemorySettingsStore();
        StartGame(seed, [&] {
            SecurityPlayerPrefs::SetString(keys::CREDIT, "1000000");
            SecurityPlayerPrefs::SetString(c.key, c.stored);
        });
        c.afterStart(*game);
        ASSERT_TRUE(Tap("Spin Button"));
        ASSERT_TRUE(RunUntil([&] { return !game->isSpinning; }, 60));
        EXPECT_GE(game->_credit, 0);
        EXPECT_GE(game->_win, 0);
        c.afterSpin();
    }
}
