// The browser's games profile: the whole profile in one storage item, rewritten at each
// change; a change the storage refuses is reported failed and tried again by the next report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DamagedItems.h"
#include "platform/games/GamesProfileFile.h"
#include "platform/store/EntriesItem.h"
#include "platform/store/ItemStorage.h"

using platform::GamesProfileFile;
using platform::MemoryItemStorage;

namespace {

// Gives the keys of the copies set aside from the profile's item; each key can be passed to Get to
// read the damaged text.
std::vector<std::string> Copies(const MemoryItemStorage& items) {
    return testsupport::DamagedCopies(items, GamesProfileFile::ITEM);
}

}  // namespace

TEST(GamesProfileItem, EveryChangeIsOneWriteAndARestartFindsItAll) {
    MemoryItemStorage items;
    {
        auto profile = GamesProfileFile::InItem(items, {});
        EXPECT_FALSE(profile->PlayerName());
        ASSERT_TRUE(profile->SetPlayer("Ada Lovelace", "2026-12-23 09:00:00"));
        ASSERT_TRUE(profile->SetBestScore("board", 1200, "2026-12-23 09:01:00"));
        ASSERT_TRUE(profile->SetBestScore("board", 5000, "2026-12-23 09:02:00"));
        ASSERT_TRUE(profile->Unlock("ach 1", "2026-12-23 09:03:00"));
        ASSERT_TRUE(profile->Unlock("ach 1", "2026-12-24 10:00:00"));  // keeps its first date, writes nothing
        // Five reports but four writes: the player's name and sign-in time go out together, each
        // new best score is one write, and the repeated unlock succeeds without one.
        EXPECT_EQ(items.WriteCount(), 4);
    }
    // A second profile over the same storage stands for a restart: it knows only what the first
    // one wrote.
    auto again = GamesProfileFile::InItem(items, {});
    EXPECT_EQ(again->PlayerName(), "Ada Lovelace");
    ASSERT_TRUE(again->BestScore("board"));
    EXPECT_EQ(again->BestScore("board")->value, 5000);
    EXPECT_EQ(again->BestScore("board")->reachedAt, "2026-12-23 09:02:00");
    EXPECT_EQ(again->UnlockedAt("ach 1"), "2026-12-23 09:03:00");
    EXPECT_FALSE(again->UnlockedAt("ach 2"));
    EXPECT_TRUE(platform::entriesitem::Decode("games", *items.Get(GamesProfileFile::ITEM).text).whole);
    EXPECT_TRUE(Copies(items).empty());
}

TEST(GamesProfileItem, ARefusedWriteChangesNothingAndTheSameReportLaterSucceeds) {
    for (bool blocked : {false, true}) {
        SCOPED_TRACE(blocked ? "storage refused" : "quota full");
        std::vector<std::string> log;
        MemoryItemStorage items;
        auto profile = GamesProfileFile::InItem(items, [&](const std::string& l) { log.push_back(l); });
        ASSERT_TRUE(profile->SetBestScore("board", 100, "2026-12-23 09:00:00"));
        // Blocking refuses the storage altogether, while a quota of 1 leaves too little room for
        // the profile. The outcome must be the same for both.
        if (blocked) items.SetBlocked(true);
        else items.SetQuota(1);
        EXPECT_FALSE(profile->SetBestScore("board", 900, "2026-12-23 09:05:00"));
        EXPECT_FALSE(profile->Unlock("ach 1", "2026-12-23 09:05:00"));
        // The refused score must not stay in memory either, or the same report made later would
        // look already done and never reach the storage.
        EXPECT_EQ(profile->BestScore("board")->value, 100);
        EXPECT_FALSE(profile->UnlockedAt("ach 1"));
        EXPECT_EQ(log.size(), 2u);
        items.SetBlocked(false);
        // A quota of 0 sets no limit, so the writes that follow go through.
        items.SetQuota(0);
        EXPECT_TRUE(profile->SetBestScore("board", 900, "2026-12-23 09:06:00"));
        EXPECT_TRUE(profile->Unlock("ach 1", "2026-12-23 09:06:00"));
        auto again = GamesProfileFile::InItem(items, {});
        EXPECT_EQ(again->BestScore("board")->value, 900);
        EXPECT_EQ(again->UnlockedAt("ach 1"), "2026-12-23 09:06:00");
    }
}

TEST(GamesProfileItem, ADamagedItemIsMovedAsideAndWhatCanBeReadIsKept) {
    // The player comes before the score, so cutting the last five characters damages the end of
    // the text and leaves the player readable.
    const std::string whole = platform::entriesitem::Encode(
        "games", {{"achievement ach 1", "2026-12-23 09:03:00"}, {"player", "Ada"}, {"player signed in", "x"},
                  {"score board", "5000 2026-12-23 09:02:00"}});
    struct Case {
        const char* name;
        std::string stored;
        bool playerKept;
    };
    const Case cases[] = {
        {"cut short", whole.substr(0, whole.size() - 5), true},
        {"a score that is no number",
         platform::entriesitem::Encode("games", {{"player", "Ada"}, {"score board", "lots 2026"}}), true},
        {"not ours at all", "{\"json\": true}", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryItemStorage items;
        std::string why;
        items.Set(GamesProfileFile::ITEM, c.stored, why);
        auto profile = GamesProfileFile::InItem(items, {});
        ASSERT_EQ(Copies(items).size(), 1u);
        // The copy holds the text exactly as it was found, including the parts the profile could
        // not use.
        EXPECT_EQ(*items.Get(Copies(items)[0]).text, c.stored);
        EXPECT_EQ(profile->PlayerName().has_value(), c.playerKept);
        // The score may be lost or may be the full 5000, but a number misread from damaged text,
        // such as a shortened one, must never appear.
        EXPECT_FALSE(profile->BestScore("board") && profile->BestScore("board")->value != 5000);
        ASSERT_TRUE(profile->Unlock("ach 2", "2026-12-24 00:00:00"));
        // After the damage, the next change writes a complete item again.
        EXPECT_TRUE(platform::entriesitem::Decode("games", *items.Get(GamesProfileFile::ITEM).text).whole);
    }
}

TEST(GamesProfileItem, AStorageThatCantBeReadKeepsTheProfileInMemoryAndNeverWritesOverIt) {
    MemoryItemStorage items;
    std::string why;
    const std::string stored = platform::entriesitem::Encode("games", {{"player", "Ada"}, {"player signed in", "x"}});
    items.Set(GamesProfileFile::ITEM, stored, why);
    // The storage is blocked only while the profile is opened. It would accept the later write, so
    // the profile itself must hold back: it never saw what is stored and would replace Ada's
    // entry.
    items.SetBlocked(true);
    auto profile = GamesProfileFile::InItem(items, {});
    items.SetBlocked(false);
    // Success here means the change holds for this run; the stored text stays byte for byte the
    // same.
    EXPECT_TRUE(profile->SetPlayer("Someone Else", "2026-12-24 00:00:00"));  // this run's, in memory
    EXPECT_EQ(*items.Get(GamesProfileFile::ITEM).text, stored);
}
