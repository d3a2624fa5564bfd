// A damaged saved game in the browser's storage is not a new player: the game plays on from
// every entry it can still read (line endings changed, the header or a name damaged with the
// content whole), says on screen that the save was damaged and what it kept, keeps the damaged
// item aside, and never writes the start value over a credit it could read. A spin under way
// whose record is lost is reported; its stake stays paid.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "DamagedItems.h"
#include "engine/Input.h"
#include "game/GameHost.h"
#include "game/SaveNotice.h"
#include "game/Utilities.h"
#include "game/save/SecurityPlayerPrefs.h"
#include "game/save/StoredKeys.h"
#include "platform/store/EntriesItem.h"
#include "platform/store/ItemSettingsStore.h"

namespace {

using platform::ItemSettingsStore;
using platform::MemoryItemStorage;
namespace entriesitem = platform::entriesitem;

const char* kStart = "2026-12-23T09:00:00Z";

// A game on items, started with the program's save notice and stepped with its end-of-frame
// commit.
class ItemGame {
public:
    ItemGame(MemoryItemStorage& items, uint64_t seed) : _store(items, nullptr) {
        SecurityPlayerPrefs::SetStore(&_store);
        _host = std::make_unique<GameHost>(seed, *platform::ParseIsoUtc(kStart), ScreenInfo{});
        _notice = std::make_unique<SaveNotice>(*_host, _store, false);
        _host->Start();
        _notice->AfterStart();
        Frame();
    }
    ~ItemGame() {
        _notice.reset();
        _host.reset();
        SecurityPlayerPrefs::SetStore(nullptr);
    }
    void Frame() {
        _host->Step();
        _store.Commit();
        _notice->AfterCommit();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    bool Tap(const std::string& name) { return engine::Input::Tap(*_host->root(), name); }
    Game& game() { return _host->game(); }
    std::string Notice() {
        auto* e = _host->root()->Find(SaveNotice::DAMAGE_NAME);
        return e && e->label ? e->label->text : "";
    }

private:
    ItemSettingsStore _store;
    std::unique_ptr<GameHost> _host;
    std::unique_ptr<SaveNotice> _notice;
};

// The saved item after a few settled spins, and, when unsettled, one more spin paid for whose
// reels still turn.
struct Played {
    std::string item;
    int64_t credit;  // stored with the item
};
Played PlayedSave(bool unsettled) {
    MemoryItemStorage items;
    int64_t credit = 0;
    {
        ItemGame game(items, 7);
        for (int spin = 0; spin < 3; ++spin) {
            EXPECT_TRUE(game.Tap("Spin Button"));
            game.Frames(60 * 6);
        }
        if (unsettled) {
            EXPECT_TRUE(game.Tap("Spin Button"));
            game.Frame();
        }
        credit = game.game().machine().credit();
    }
    return {items.Get(ItemSettingsStore::ITEM).text.value_or(""), credit};
}

std::string NameOf(const char* key) { return SecurityPlayerPrefs::MakeHash(key + SecurityPlayerPrefs::SaltForKey()); }

// The text with the line of key's entry changed by change(name, content) → the new line.
std::string WithLine(const std::string& item, const char* key,
                     const std::function<std::string(const std::string&, const std::string&)>& change) {
    const std::string name = NameOf(key);
    const size_t at = item.find("\n" + name + "\t");
    EXPECT_NE(at, std::string::npos) << key;
    const size_t start = at + 1, end = item.find('\n', start);
    const std::string line = item.substr(start, end - start);
    const size_t tab = line.find('\t');
    return item.substr(0, start) + change(line.substr(0, tab), line.substr(tab + 1)) + item.substr(end);
}

}  // namespace

TEST(DamagedSave, EveryEntryThatStillReadsIsPlayedOnAndTheNoticeSaysWhatWasKept) {
    const Played played = PlayedSave(false);
    ASSERT_GT(played.credit, 0);
    ASSERT_NE(played.credit, Machine::CREDITS);
    std::string crlf;
    for (char c : played.item) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    std::string badHeader = played.item;
    badHeader[2] = 'x';
    struct Case {
        const char* name;
        std::string item;
        bool creditKept;
    };
    const Case cases[] = {
        {"line endings of \\r\\n", crlf, true},
        {"a damaged header", badHeader, true},
        {"the credit's name damaged",
         WithLine(played.item, keys::CREDIT, [](const std::string& n, const std::string& c) {
             std::string damaged = n;
             damaged[5] = damaged[5] == 'f' ? '0' : 'f';
             return damaged + "\t" + c;
         }),
         true},
        {"the credit's content damaged",
         WithLine(played.item, keys::CREDIT, [](const std::string& n, const std::string& c) {
             std::string damaged = c;
             damaged[4] = damaged[4] == 'A' ? 'B' : 'A';
             return n + "\t" + damaged;
         }),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryItemStorage items;
        std::string why;
        ASSERT_EQ(items.Set(ItemSettingsStore::ITEM, c.item, why), platform::ItemStorage::Result::Ok);
        ItemGame game(items, 99);
        EXPECT_EQ(game.game().machine().credit(), c.creditKept ? played.credit : Machine::CREDITS);
        const std::string notice = game.Notice();
        EXPECT_NE(notice.find("THE SAVED GAME WAS DAMAGED"), std::string::npos) << notice;
        EXPECT_NE(notice.find(c.creditKept ? "CREDITS " + Utilities::GroupDigits(played.credit) + " KEPT"
                                           : std::string("ITS CREDITS COULD NOT BE READ")),
                  std::string::npos)
            << notice;
        // The damaged item is kept aside as it was found, and play stores the credit it read.
        const auto copies = testsupport::DamagedCopies(items, ItemSettingsStore::ITEM);
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(items.Get(copies[0]).text, c.item);
        ASSERT_TRUE(game.Tap("Spin Button"));
        game.Frames(60 * 6);
        const auto stored = ItemSettingsStore::ReadOnly(items);
        EXPECT_TRUE(stored.whole);
        if (c.creditKept) {
            EXPECT_NE(SecurityPlayerPrefs::GetLong(keys::PLAY_COUNT, 0), 1) << "the play count was read too";
            EXPECT_NE(game.game().machine().credit(), Machine::CREDITS - 60);
        }
    }
}

TEST(DamagedSave, ASpinWhoseRecordIsLostIsToldAndItsStakeStaysPaid) {
    const Played played = PlayedSave(true);
    struct Case {
        const char* name;
        std::string item;
    };
    const Case cases[] = {
        {"the play count removed",
         WithLine(played.item, keys::PLAY_COUNT, [](const std::string&, const std::string&) { return std::string(); })},
        {"the record's content damaged",
         WithLine(played.item, keys::UNFINISHED_SPIN, [](const std::string& n, const std::string& c) {
             std::string damaged = c;
             damaged[6] = damaged[6] == 'A' ? 'B' : 'A';
             return n + "\t" + damaged;
         })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryItemStorage items;
        std::string why;
        ASSERT_EQ(items.Set(ItemSettingsStore::ITEM, c.item, why), platform::ItemStorage::Result::Ok);
        ItemGame game(items, 99);
        EXPECT_EQ(game.game().machine().credit(), played.credit) << "the credit stays as stored, the stake paid";
        EXPECT_NE(game.Notice().find("A SPIN UNDER WAY WAS LOST"), std::string::npos) << game.Notice();
        EXPECT_TRUE(game.game().startFindings().unfinishedSpinLost);
    }
}

TEST(DamagedSave, AWholeSaveShowsNoNotice) {
    const Played played = PlayedSave(true);
    MemoryItemStorage items;
    std::string why;
    ASSERT_EQ(items.Set(ItemSettingsStore::ITEM, played.item, why), platform::ItemStorage::Result::Ok);
    ItemGame game(items, 99);
    EXPECT_EQ(game.Notice(), "");
    EXPECT_TRUE(testsupport::DamagedCopies(items, ItemSettingsStore::ITEM).empty());
}
