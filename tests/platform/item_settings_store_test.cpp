// The browser's saved game: the whole table in one storage item (entriesitem), a damaged
// item moved aside, a full or refused storage played through as the desktop's read-only case.
// Run on items in memory, which stand in for localStorage.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "DamagedItems.h"
#include "platform/store/EntriesItem.h"
#include "platform/store/ItemSettingsStore.h"
#include "platform/store/ItemStorage.h"

using platform::ItemSettingsStore;
using platform::MemoryItemStorage;
namespace entriesitem = platform::entriesitem;
using Map = std::map<std::string, std::string>;

namespace {

// Names and contents that would break a format of lines and tabs if written raw: separators,
// backslashes, control bytes and bytes above 0x7f. The texts with a NUL inside give their length
// (3 + 1 + 6 = 10), since a plain C string would end at the NUL. Text that merely looks like an
// escape has to come back as that text.
const Map kAwkward = {
    {"", "empty name"},
    {"empty content", ""},
    {"tab\there", "line\nbreak\r\n"},
    {"back\\slash \\x41 \\\\", "\\x0a is not a line break"},
    {std::string("nul\0inside", 10), std::string("\0\x01\x7f\x80\xff", 5)},
    {"Grüße ★", "★ 123 ★"},
    {"0cc175b9c0f1b6a831c399e269772661", "ZmFrZSBjb250ZW50+/=="},
    {"long", std::string(70000, 'L')},
};

// Makes the comparison independent of the order in which a store lists its entries. If a name came
// twice, the first one would be kept.
Map ToMap(const std::vector<std::pair<std::string, std::string>>& entries) { return Map(entries.begin(), entries.end()); }

// Collects what a store logs. The sink keeps a pointer to this object, so a Logged is declared
// before the store that uses it and outlives it.
struct Logged {
    std::vector<std::string> lines;
    platform::CachedSettingsStore::LogFunction sink() {
        return [this](const std::string& line) { lines.push_back(line); };
    }
    size_t Count(const std::string& text) const {
        size_t n = 0;
        // Adds 0 or 1 a line, so a line that holds the text twice still counts once.
        for (const auto& l : lines) n += l.find(text) != std::string::npos;
        return n;
    }
};

std::string Item(const MemoryItemStorage& items, const std::string& name) {
    auto read = items.Get(name);
    // A missing item becomes a visible text, so tests can compare it like any content and a
    // failure prints something readable.
    return read.text.value_or("<none>");
}

std::vector<std::string> DamagedCopies(const MemoryItemStorage& items) {
    return testsupport::DamagedCopies(items, ItemSettingsStore::ITEM);
}

}  // namespace

TEST(EntriesItem, AnyMapReadsBackExactlyFromPrintableAsciiLines) {
    for (const Map& entries : {Map{}, Map{{"a", "1"}}, kAwkward}) {
        const std::string text = entriesitem::Encode("save", entries);
        // As unsigned char, an offending byte above 0x7f is printed as its value from 128 to 255
        // and not as a negative number.
        for (unsigned char c : text) ASSERT_TRUE(c == '\n' || c == '\t' || (c >= 0x20 && c <= 0x7e)) << int(c);
        const auto decoded = entriesitem::Decode("save", text);
        EXPECT_TRUE(decoded.whole) << decoded.why;
        EXPECT_EQ(decoded.entries, entries);
        // One header line and one line per entry, one tab in each: no text can make another.
        EXPECT_EQ(size_t(std::count(text.begin(), text.end(), '\n')), entries.size() + 1);
        // The header has no tab. For the eight awkward entries that makes nine line breaks and
        // eight tabs, although several names and contents hold tabs and breaks of their own, which
        // must therefore be written as escapes.
        EXPECT_EQ(size_t(std::count(text.begin(), text.end(), '\t')), entries.size());
    }
}

TEST(EntriesItem, EveryDamageIsToldFromAWholeItem) {
    const Map entries = {{"Credit", "Y3JlZGl0"}, {"Bet", "YmV0"}, {"Lines", "bGluZXM="}};
    const std::string text = entriesitem::Encode("save", entries);
    // Cut short anywhere, one character changed anywhere, or an extra line: never "whole".
    for (size_t cut = 0; cut < text.size(); ++cut)
        EXPECT_FALSE(entriesitem::Decode("save", text.substr(0, cut)).whole) << cut;
    std::mt19937 rng(7);
    for (size_t at = 0; at < text.size(); ++at) {
        std::string changed = text;
        // Puts an x at the position, or a y where an x already stands, so that the text really
        // differs at every position tried.
        changed[at] = char(changed[at] == 'x' ? 'y' : 'x');
        if (changed == text) continue;
        EXPECT_FALSE(entriesitem::Decode("save", changed).whole) << at;
    }
    // The added line reads as an entry by itself, so it takes the header to tell that it doesn't
    // belong.
    EXPECT_FALSE(entriesitem::Decode("save", text + "Extra\tline\n").whole);
    EXPECT_FALSE(entriesitem::Decode("games", text).whole);  // another kind of item
    std::string otherVersion = text;
    // The header gives the magic word, the kind, the version, the number of entries and a check,
    // in that order. With three entries the first " 1 " is therefore the version and not the
    // count.
    otherVersion.replace(otherVersion.find(" 1 "), 3, " 2 ");
    const auto future = entriesitem::Decode("save", otherVersion);
    EXPECT_FALSE(future.whole);
    // A later version is told apart from plain damage by its reason.
    EXPECT_NE(future.why.find("version"), std::string::npos) << future.why;
}

TEST(EntriesItem, ADamagedItemGivesItsCompleteLines) {
    const Map entries = {{"a", "1"}, {"b", "22"}, {"c", "333"}};
    const std::string text = entriesitem::Encode("save", entries);
    // Cut inside the last line: the two complete lines are read, the cut one is not.
    const auto cut = entriesitem::Decode("save", text.substr(0, text.size() - 2));
    EXPECT_FALSE(cut.whole);
    // Two characters less turn the last line into "c", a tab and "33" without a line break. That
    // would pass for an entry with a wrong content, so a line counts as complete only with its
    // line break.
    EXPECT_EQ(cut.entries, (Map{{"a", "1"}, {"b", "22"}}));
    // A line that is no entry (no tab, a bad escape) is skipped; the others are read.
    std::string bad = text;
    // The line loses its tab and gets \q, which is no escape. The replaced piece is four
    // characters long: the name, the tab and "22".
    bad.replace(bad.find("b\t22"), 4, "b\\q22");
    const auto skipped = entriesitem::Decode("save", bad);
    EXPECT_FALSE(skipped.whole);
    EXPECT_EQ(skipped.entries, (Map{{"a", "1"}, {"c", "333"}}));
    EXPECT_TRUE(entriesitem::Decode("save", "not ours at all").entries.empty());
}

TEST(ItemSettingsStore, EveryCommitIsOneWriteOfTheWholeTable) {
    MemoryItemStorage items;
    ItemSettingsStore store(items, {});
    // A commit without changes reports success, so callers can commit at every frame without
    // causing a write.
    EXPECT_TRUE(store.Commit());
    EXPECT_EQ(items.WriteCount(), 0);  // nothing pending, nothing written
    for (const auto& [k, v] : kAwkward) store.SetString(k, v);
    // Set and deleted before the first commit, so this entry must not show up in the stored table
    // at all.
    store.DeleteKey("long");
    ASSERT_TRUE(store.Commit());
    // Eight sets and one delete make a single write: storage holds either the table before the
    // commit or the one after it.
    EXPECT_EQ(items.WriteCount(), 1);
    EXPECT_EQ(items.Names(), std::vector<std::string>{ItemSettingsStore::ITEM});
    Map expected = kAwkward;
    expected.erase("long");
    // ReadOnly reads the storage itself, which shows what was stored and not what the store still
    // holds in memory.
    EXPECT_EQ(ItemSettingsStore::ReadOnly(items).entries, expected);

    store.SetString("Credit", "a");
    // Two values for one name before a commit: the later one is stored.
    store.SetString("Credit", "b");
    store.SetString("PlayCount", "c");
    ASSERT_TRUE(store.Commit());
    EXPECT_EQ(items.WriteCount(), 2);
    // A second store on the same items plays the part of the next run of the program.
    ItemSettingsStore restarted(items, {});
    expected["Credit"] = "b";
    expected["PlayCount"] = "c";
    EXPECT_EQ(ToMap(restarted.Entries()), expected);
    EXPECT_TRUE(restarted.IsWritable());
}

TEST(ItemSettingsStore, AFullQuotaKeepsTheLastCommitWholeAndPlaysOn) {
    Logged log;
    MemoryItemStorage items;
    ItemSettingsStore store(items, log.sink());
    store.SetString("Credit", "1000");
    ASSERT_TRUE(store.Commit());
    const std::string before = Item(items, ItemSettingsStore::ITEM);

    // The quota counts the item's name as well as its text. With no room to spare, a table that is
    // one character longer is refused.
    items.SetQuota(before.size() + std::string(ItemSettingsStore::ITEM).size());  // exactly what is there
    for (int frame = 0; frame < 10; ++frame) {
        store.SetString("Credit", std::to_string(990 - frame));
        // This entry makes the table outgrow the quota. Credit alone would shrink it, from 1000 to
        // 990, while the new line takes 12 characters: the name, a tab, one digit and a line
        // break.
        store.SetString("PlayCount", std::to_string(frame + 1));
        EXPECT_FALSE(store.Commit());
    }
    EXPECT_TRUE(store.IsFailing());
    EXPECT_EQ(Item(items, ItemSettingsStore::ITEM), before);  // never half a commit
    EXPECT_EQ(log.Count("could not store"), 1u);              // said once
    // The last frame is number 9: 990 - 9 = 981. Reads come from memory, which holds the value
    // that storage refused.
    EXPECT_EQ(store.GetString("Credit"), "981");              // play goes on

    items.SetQuota(0);
    // A quota of 0 lifts the limit. Nothing was set since the last refusal, so this commit
    // succeeds with changes that the failed ones left pending.
    EXPECT_TRUE(store.Commit());
    EXPECT_FALSE(store.IsFailing());
    EXPECT_EQ(ItemSettingsStore::ReadOnly(items).entries, (Map{{"Credit", "981"}, {"PlayCount", "10"}}));
}

TEST(ItemSettingsStore, ADamagedItemIsMovedAsideBeforeAnythingIsWrittenOverIt) {
    Logged log;
    MemoryItemStorage items;
    const std::string whole = entriesitem::Encode(ItemSettingsStore::KIND, {{"Bet", "b"}, {"Credit", "c"}, {"Lines", "l"}});
    // Entries are written in the order of their names, so Lines comes last. Without its final
    // three characters (the tab, the l and the line break) only the bare name is left of it.
    const std::string damaged = whole.substr(0, whole.size() - 3);  // the last line cut short
    std::string why;
    ASSERT_EQ(items.Set(ItemSettingsStore::ITEM, damaged, why), platform::ItemStorage::Result::Ok);

    // The copy is made while the store is being constructed, before there is any commit.
    ItemSettingsStore store(items, log.sink());
    const auto copies = DamagedCopies(items);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(store.MovedAsideTo(), copies[0]);
    EXPECT_EQ(Item(items, copies[0]), damaged);  // exactly as it was found
    EXPECT_EQ(ToMap(store.Entries()), (Map{{"Bet", "b"}, {"Credit", "c"}}));
    EXPECT_EQ(log.Count("damaged"), 2u);  // found, moved
    // Nothing was set before this commit, yet the item is whole after it: the entries rescued from
    // the damaged one are written back without waiting for a change by the player.
    ASSERT_TRUE(store.Commit());
    EXPECT_EQ(ItemSettingsStore::ReadOnly(items).entries, (Map{{"Bet", "b"}, {"Credit", "c"}}));
    EXPECT_TRUE(entriesitem::Decode(ItemSettingsStore::KIND, Item(items, ItemSettingsStore::ITEM)).whole);

    // Damaged again in the same second: a second copy, the first kept.
    ASSERT_EQ(items.Set(ItemSettingsStore::ITEM, "garbage", why), platform::ItemStorage::Result::Ok);
    ItemSettingsStore again(items, {});
    const auto twoCopies = DamagedCopies(items);
    // The name of a copy has to be new even when the time in it is the same, or the second damage
    // would replace the first copy.
    ASSERT_EQ(twoCopies.size(), 2u);
    EXPECT_EQ(Item(items, copies[0]), damaged);
    EXPECT_EQ(Item(items, again.MovedAsideTo()), "garbage");
    EXPECT_TRUE(again.Entries().empty());
}

TEST(ItemSettingsStore, ADamagedItemThatCannotBeCopiedIsNeverOverwritten) {
    MemoryItemStorage items;
    std::string why;
    // The header announces two entries and one line follows, so the item is not whole, but its one
    // line can be read.
    const std::string damaged = "VORTALUX save 1 2 0000000000000000\nCredit\tc\n";
    ASSERT_EQ(items.Set(ItemSettingsStore::ITEM, damaged, why), platform::ItemStorage::Result::Ok);
    // The item has 44 characters, so the quota is 64 for everything, names included. A copy would
    // need another 44.
    items.SetQuota(damaged.size() + 20);  // no room for a copy

    ItemSettingsStore store(items, {});
    EXPECT_FALSE(store.IsWritable());
    EXPECT_EQ(store.GetString("Credit"), "c");  // played from what could be read
    store.SetString("Credit", "d");
    // As long as no copy exists, each commit refuses to write, since it would destroy the only
    // record of the damaged item.
    for (int frame = 0; frame < 3; ++frame) EXPECT_FALSE(store.Commit());
    EXPECT_EQ(Item(items, ItemSettingsStore::ITEM), damaged);
    EXPECT_TRUE(DamagedCopies(items).empty());

    items.SetQuota(0);
    // With room again, the commit first makes the copy and then writes the table. Opening the
    // store again is not needed.
    ASSERT_TRUE(store.Commit());
    ASSERT_EQ(DamagedCopies(items).size(), 1u);
    EXPECT_EQ(Item(items, DamagedCopies(items)[0]), damaged);
    // The value set during play wins over the "c" read from the damaged item.
    EXPECT_EQ(ItemSettingsStore::ReadOnly(items).entries, (Map{{"Credit", "d"}}));
}

TEST(ItemSettingsStore, ARefusedStorageIsPlayedThroughAndASaveFoundLaterIsNeverReplaced) {
    struct Case {
        const char* name;
        bool saveAppears;  // while blocked, another run leaves a saved game there
    };
    for (const Case c : {Case{"empty storage", false}, Case{"a saved game appears", true}}) {
        SCOPED_TRACE(c.name);
        Logged log;
        MemoryItemStorage items;
        // Blocked before the store is made, so the store can't tell an empty storage from one that
        // holds a saved game.
        items.SetBlocked(true);
        ItemSettingsStore store(items, log.sink());
        EXPECT_FALSE(store.IsWritable());
        EXPECT_EQ(log.Count("can't be read"), 1u);
        store.SetString("Credit", "mine");
        EXPECT_FALSE(store.Commit());
        EXPECT_FALSE(store.Commit());
        EXPECT_EQ(log.Count("could not store"), 1u);

        std::string why;
        items.SetBlocked(false);
        const std::string theirs = entriesitem::Encode(ItemSettingsStore::KIND, {{"Credit", "theirs"}});
        if (c.saveAppears) items.Set(ItemSettingsStore::ITEM, theirs, why);
        // The store has to look again before its first write. An empty storage takes the pending
        // changes; a saved game found there belongs to another run and makes the commit fail.
        EXPECT_EQ(store.Commit(), !c.saveAppears);
        store.SetString("PlayCount", "1");
        // Tried twice, because the refusal must last: a later change may not slip through and
        // replace the other run's game.
        EXPECT_EQ(store.Commit(), !c.saveAppears);
        if (c.saveAppears) {
            EXPECT_EQ(Item(items, ItemSettingsStore::ITEM), theirs);
            EXPECT_FALSE(store.IsWritable());
        } else {
            // "mine" was set while the storage was blocked and is still written once it opens.
            EXPECT_EQ(ItemSettingsStore::ReadOnly(items).entries, (Map{{"Credit", "mine"}, {"PlayCount", "1"}}));
            EXPECT_TRUE(store.IsWritable());
        }
    }
}

TEST(EntriesItem, ADamagedItemGivesEveryEntryThatStillReads) {
    const Map entries = {{"a", "1"}, {"b", "22"}, {"c", "333"}};
    const std::string text = entriesitem::Encode("save", entries);
    // Gives the text the line endings it would get from an editor or a transfer that rewrites
    // them.
    auto crlf = [](std::string t) {
        std::string out;
        for (char c : t) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
        return out;
    };
    std::string badMagic = text;
    // Position 3 lies inside the magic word that begins the header: VORTALUX becomes VORXALUX.
    badMagic[3] = 'X';
    std::string badName = text;
    // Puts in a raw control byte, which Encode would have escaped. The line still has its tab and
    // its content, so the entry is given under the changed name.
    badName.replace(badName.find("b\t"), 1, "\x01");  // a name that no longer reads, its content whole
    std::string badCount = text;
    // The announced count goes from 3 to 9. The first " 3 " is in the header, which comes before
    // all entries.
    badCount.replace(badCount.find(" 3 "), 3, " 9 ");
    struct Case {
        const char* name;
        std::string text;
        Map kept;
        // How many entries the header announced beyond those that could be read: 9 - 3 = 6 for the
        // raised count, 3 - 2 = 1 for the cut line.
        size_t lost;
    };
    const Case cases[] = {
        {"line endings \\r\\n", crlf(text), entries, 0},
        {"a damaged header", badMagic, entries, 0},
        {"a damaged name", badName, {{"a", "1"}, {"\x01", "22"}, {"c", "333"}}, 0},
        {"a count that says more", badCount, entries, 6},
        {"cut inside the last line", text.substr(0, text.size() - 2), {{"a", "1"}, {"b", "22"}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoded = entriesitem::Decode("save", c.text);
        // An item can be damaged with nothing lost, as the first three cases show. Whoever decides
        // whether to keep a copy must therefore ask for whole and not for lost.
        EXPECT_FALSE(decoded.whole);
        EXPECT_EQ(decoded.entries, c.kept);
        EXPECT_EQ(decoded.lost, c.lost);
        EXPECT_FALSE(decoded.why.empty());
    }
    // A whole item of another kind gives none of its lines.
    EXPECT_TRUE(entriesitem::Decode("games", text).entries.empty());
}

TEST(ItemSettingsStore, ALargeTableIsWrittenAsItsChangesWhileTheyStaySmall) {
    MemoryItemStorage items;
    // This one content is as long as the limit for a large table, so with its name the table is
    // past it from the start.
    const std::string big(ItemSettingsStore::LARGE_TABLE, 'B');
    {
        ItemSettingsStore store(items, {});
        store.SetString("big", big);
        store.SetString("Credit", "1000");
        ASSERT_TRUE(store.Commit());
    }
    // The first commit had no base to build on and wrote the whole table. This text must stay the
    // same through the spins below.
    const std::string base = Item(items, ItemSettingsStore::ITEM);
    ItemSettingsStore store(items, {});
    // Each commit writes only the changes item, which holds every change since the base.
    for (int spin = 1; spin <= 20; ++spin) {
        store.SetString("Credit", std::to_string(1000 - spin));
        store.SetString("PlayCount", std::to_string(spin));
        // Credit is deleted in the round that set it and set again in the next one, so the changes
        // have to carry a deletion and later replace it with a value.
        if (spin == 5) store.DeleteKey("Credit");
        ASSERT_TRUE(store.Commit());
        ASSERT_EQ(Item(items, ItemSettingsStore::ITEM), base) << spin;
        // A change replaces the earlier one for the same name. Appending instead would add about
        // 25 characters a spin, some 500 after twenty, and break this bound.
        ASSERT_LT(Item(items, ItemSettingsStore::CHANGES_ITEM).size(), 400u) << spin;
    }
    const Map expected = {{"big", big}, {"Credit", "980"}, {"PlayCount", "20"}};
    EXPECT_EQ(ItemSettingsStore::ReadOnly(items).entries, expected);
    EXPECT_TRUE(ItemSettingsStore::ReadOnly(items).whole);
    {
        ItemSettingsStore restarted(items, {});
        EXPECT_EQ(ToMap(restarted.Entries()), expected);
        // PlayCount was never in the base, so its deletion has to undo an entry that exists only
        // among the changes.
        restarted.DeleteKey("PlayCount");
        ASSERT_TRUE(restarted.Commit());
    }
    EXPECT_EQ(ItemSettingsStore::ReadOnly(items).entries, (Map{{"big", big}, {"Credit", "980"}}));

    // Changes past their bound go into a new base, and the changes item is removed.
    ItemSettingsStore more(items, {});
    // The content alone is as long as the bound for changes, so with its name the changes exceed
    // it.
    more.SetString("filler", std::string(ItemSettingsStore::MAX_CHANGES, 'F'));
    ASSERT_TRUE(more.Commit());
    EXPECT_EQ(Item(items, ItemSettingsStore::CHANGES_ITEM), "<none>");
    // Decodes the base by itself, without the merging that ReadOnly does, to show that all earlier
    // changes went into it: Credit with 980, and no PlayCount.
    EXPECT_EQ(entriesitem::Decode(ItemSettingsStore::KIND, Item(items, ItemSettingsStore::ITEM)).entries,
              (Map{{"big", big}, {"Credit", "980"}, {"filler", std::string(ItemSettingsStore::MAX_CHANGES, 'F')}}));
}

TEST(ItemSettingsStore, ChangesOfAnOlderBaseAreNotRead) {
    // Stopped after a new base was stored, before the changes of the old one were removed.
    MemoryItemStorage items;
    const std::string big(ItemSettingsStore::LARGE_TABLE, 'B');
    {
        ItemSettingsStore store(items, {});
        store.SetString("big", big);
        ASSERT_TRUE(store.Commit());
        store.SetString("Credit", "1");
        ASSERT_TRUE(store.Commit());  // into the changes
    }
    // Holds Credit as "1" and belongs to the first base. It is put back below beside the second
    // one.
    const std::string oldChanges = Item(items, ItemSettingsStore::CHANGES_ITEM);
    ASSERT_NE(oldChanges, "<none>");
    {
        ItemSettingsStore store(items, {});
        store.SetString("Credit", "2");
        store.SetString("filler", std::string(ItemSettingsStore::MAX_CHANGES, 'F'));  // a new base
        ASSERT_TRUE(store.Commit());
    }
    std::string why;
    items.Set(ItemSettingsStore::CHANGES_ITEM, oldChanges, why);  // as if its removal never came
    ItemSettingsStore restarted(items, {});
    // The base says "2" and the leftover changes say "1". Applying them would take the player back
    // to an older value, so the changes must be tied to the base they were made for.
    EXPECT_EQ(restarted.GetString("Credit"), "2");
    // Leftover changes are an expected state after a stop between two writes, so they are ignored
    // without a report of damage or a copy.
    EXPECT_FALSE(restarted.FoundDamage().found);
    EXPECT_TRUE(ItemSettingsStore::ReadOnly(items).whole);
}

TEST(ItemSettingsStore, DamagedChangesAreMovedAsideAndWhatReadsIsKept) {
    MemoryItemStorage items;
    const std::string big(ItemSettingsStore::LARGE_TABLE, 'B');
    {
        ItemSettingsStore store(items, {});
        store.SetString("big", big);
        ASSERT_TRUE(store.Commit());
        store.SetString("Credit", "7");
        store.SetString("PlayCount", "3");
        ASSERT_TRUE(store.Commit());
    }
    const std::string changes = Item(items, ItemSettingsStore::CHANGES_ITEM);
    // Takes the "3" and the line break, so the line for PlayCount ends right after its tab.
    const std::string cut = changes.substr(0, changes.size() - 2);  // its last line cut short
    std::string why;
    items.Set(ItemSettingsStore::CHANGES_ITEM, cut, why);
    ItemSettingsStore store(items, {});
    EXPECT_TRUE(store.FoundDamage().found);
    EXPECT_EQ(store.GetString("Credit"), "7");  // "+Credit" comes before "+PlayCount"
    // The copy is named after the changes item, apart from copies of the base.
    const auto copies = testsupport::DamagedCopies(items, ItemSettingsStore::CHANGES_ITEM);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(Item(items, copies[0]), cut);
    ASSERT_TRUE(store.Commit());
    // The whole base and the readable change survive; the one lost change is PlayCount.
    EXPECT_EQ(ItemSettingsStore::ReadOnly(items).entries, (Map{{"big", big}, {"Credit", "7"}}));
}
