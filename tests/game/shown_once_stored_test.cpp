// In the browser a commit reaches storage some frames after the frame that made it
// (IndexedDB completes its writes later). What the game shows as earned waits for the commit
// that holds it: the reels land on a paid spin's outcome, a gift is counted up and a video's
// reward is shown only once stored. So a browser killed at any moment restarts from a store
// that holds everything the player saw: never a stake given back for a spin whose reels
// landed, never a gift or a reward shown and then gone.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>

#include "game/GameHost.h"
#include "game/save/SecurityPlayerPrefs.h"
#include "game/save/StoredKeys.h"
#include "game/widgets/Reel.h"
#include "platform/store/ItemSettingsStore.h"
#include "platform/store/ItemStorage.h"
#include "engine/Input.h"

namespace {

using platform::ItemSettingsStore;
using platform::MemoryItemStorage;
using Stored = std::map<std::string, std::string>;

const char* kStart = "2026-12-23T09:00:00Z";
const char* kPast = "2026-12-23 08:00:00";  // a gift time an hour before the start

// A game whose store completes each write `latency` frames after the frame that asked for it,
// stepped with the program's end-of-frame commit.
class SlowStorageGame {
public:
    SlowStorageGame(MemoryItemStorage& items, uint64_t seed, int latency, GameServices services = {})
        : _items(items), _latency(latency) {
        _items.SetWritesLater(true);
        _store = std::make_unique<ItemSettingsStore>(_items, nullptr);
        SecurityPlayerPrefs::SetStore(_store.get());
        _host = std::make_unique<GameHost>(seed, *platform::ParseIsoUtc(kStart), ScreenInfo{}, std::chrono::seconds(0),
                                           services);
        _host->Start();
        EndFrame();
    }
    ~SlowStorageGame() {
        _host.reset();
        SecurityPlayerPrefs::SetStore(nullptr);
    }
    void Frame() {
        _host->Step();
        EndFrame();
    }
    bool Tap(const std::string& name) { return engine::Input::Tap(*_host->root(), name); }
    Game& game() { return _host->game(); }
    engine::Element* Find(const std::string& path) { return _host->root()->FindPath(path); }
    engine::Element* FindAnywhere(const std::string& name) { return _host->root()->Find(name); }
    ItemSettingsStore& store() { return *_store; }
    // Whether the first reel has been given the stop of the outcome: from here on the
    // player sees where the spin lands.
    bool Landing() {
        auto* reel = _host->root()->Find("Reel_0");
        auto* r = reel ? reel->GetComponent<Reel>() : nullptr;
        return r && (r->stop_at >= 0 || !r->isSpinning);
    }

private:
    void EndFrame() {
        _store->Commit();
        ++_frame;
        while (_asked.size() < _items.WritesAsked()) _asked.push_back(_frame);
        size_t due = 0;
        while (due < _asked.size() - _completed && _asked[_completed + due] + _latency <= _frame) ++due;
        if (due) _items.CompleteWrites(due);
        _completed += due;
    }

    MemoryItemStorage& _items;
    int _latency;
    std::unique_ptr<ItemSettingsStore> _store;
    std::unique_ptr<GameHost> _host;
    std::deque<long> _asked;  // the frame of each write asked, oldest first
    size_t _completed = 0;
    long _frame = 0;
};

// What a restart finds on storage that holds `stored`: the credit and the play count after the
// start-up (which settles a spin it finds unfinished), played on another seed. The game that
// plays on keeps its own store.
struct Restart {
    int64_t credit;
    int playCount;
};
Restart RestartFrom(const Stored& stored, SlowStorageGame& playing) {
    MemoryItemStorage items;
    std::string why;
    for (const auto& [name, text] : stored) items.Set(name, text, why);
    ItemSettingsStore store(items, nullptr);
    SecurityPlayerPrefs::SetStore(&store);
    Restart found{};
    {
        GameHost host(4242, *platform::ParseIsoUtc(kStart), ScreenInfo{});
        host.Start();
        found = {host.game().machine().credit(), SecurityPlayerPrefs::GetInt(keys::PLAY_COUNT, 0)};
    }
    SecurityPlayerPrefs::SetStore(&playing.store());
    return found;
}

}  // namespace

TEST(ShownOnceStored, TheReelsLandOnlyOnceThePaidSpinIsStored) {
    for (int latency : {1, 30, 240}) {
        SCOPED_TRACE(latency);
        MemoryItemStorage items;
        SlowStorageGame game(items, 7, latency);
        const int64_t before = game.game().machine().credit();
        ASSERT_TRUE(game.Tap("Spin Button"));
        int landedAt = -1, storedAt = -1;
        for (int frame = 0; frame < 60 * 20 && game.game().IsSpinning(); ++frame) {
            game.Frame();
            const Stored stored = items.Stored();
            if (storedAt < 0 && RestartFrom(stored, game).credit != before) storedAt = frame;
            if (landedAt < 0 && game.Landing()) landedAt = frame;
        }
        ASSERT_FALSE(game.game().IsSpinning()) << "the spin never ended";
        ASSERT_GE(storedAt, 0);
        EXPECT_GE(landedAt, storedAt) << "the reels landed before the spin was stored";
        // A short wait changes nothing the player sees: the reels turn their usual time.
        if (latency == 1) {
            EXPECT_LT(landedAt, 60);
        } else if (latency == 240) {
            EXPECT_GE(landedAt, 240);
        }
    }
}

TEST(ShownOnceStored, AGameStoppedAtAnyFrameOfASpinNeverGetsTheStakeBackOnceTheReelsLand) {
    MemoryItemStorage items;
    SlowStorageGame game(items, 7, 45);
    const int64_t before = game.game().machine().credit();
    ASSERT_TRUE(game.Tap("Spin Button"));
    int64_t settled = 0;
    int checked = 0;
    for (int frame = 0; frame < 60 * 10; ++frame) {
        game.Frame();
        const bool landing = game.Landing();
        if (!game.game().IsSpinning() && settled == 0) settled = game.game().machine().credit();
        if (frame % 5 != 0 && !landing) continue;
        const Restart found = RestartFrom(items.Stored(), game);
        SCOPED_TRACE(frame);
        // Before the reels land the spin may be gone whole; once they land it is kept, and
        // settled with the outcome drawn at the tap.
        if (landing) {
            EXPECT_EQ(found.playCount, 1);
        }
        EXPECT_TRUE(found.credit == before || found.playCount == 1) << found.credit;
        ++checked;
        if (!game.game().IsSpinning() && frame > 300) break;
    }
    ASSERT_NE(settled, 0);
    EXPECT_EQ(RestartFrom(items.Stored(), game).credit, settled);
    EXPECT_GT(checked, 20);
}

TEST(ShownOnceStored, AGiftIsCountedUpOnlyOnceStored) {
    MemoryItemStorage items;
    std::string why;
    {
        // A store whose hourly gift is due.
        MemoryItemStorage seeded;
        ItemSettingsStore store(seeded, nullptr);
        SecurityPlayerPrefs::SetStore(&store);
        SecurityPlayerPrefs::SetString(keys::HOURLY, kPast);
        store.Commit();
        SecurityPlayerPrefs::SetStore(nullptr);
        for (const auto& [name, text] : seeded.Stored()) items.Set(name, text, why);
    }
    SlowStorageGame game(items, 3, 90);
    const int64_t before = game.game().machine().credit();
    ASSERT_TRUE(game.Tap("FreeCredit Button"));
    for (int i = 0; i < 120; ++i) game.Frame();  // every write so far has reached storage
    ASSERT_TRUE(game.Tap("HourlyButton"));
    auto shown = [&] {
        auto* number = game.Find("FreeView/BG/Popup/CreditBG/CreditNumber");
        return number && number->label ? number->label->text : std::string("<none>");
    };
    const std::string atTap = shown();
    int countedAt = -1, storedAt = -1;
    for (int frame = 0; frame < 400; ++frame) {
        game.Frame();
        if (storedAt < 0 && RestartFrom(items.Stored(), game).credit == before + Game::HOURLY_REWARD) storedAt = frame;
        if (countedAt < 0 && shown() != atTap) countedAt = frame;
    }
    ASSERT_GE(storedAt, 0) << "the gift never reached storage";
    ASSERT_GE(countedAt, 0) << "the gift was never counted up";
    EXPECT_GE(countedAt, storedAt);
    EXPECT_GE(countedAt, 85);
}

TEST(ShownOnceStored, AVideosRewardIsShownOnlyOnceStored) {
    MemoryItemStorage items;
    SlowStorageGame game(items, 3, 90);
    const int64_t before = game.game().machine().credit();
    ASSERT_TRUE(game.Tap("FreeCredit Button"));
    for (int i = 0; i < 120; ++i) game.Frame();
    game.game().OnVideoFinished(true);  // the rewarded component's answer
    auto alertShown = [&] { return game.FindAnywhere("AlertBG") != nullptr; };
    int shownAt = -1, storedAt = -1;
    for (int frame = 0; frame < 300; ++frame) {
        game.Frame();
        if (storedAt < 0 && RestartFrom(items.Stored(), game).credit == before + Game::AD_REWARD) storedAt = frame;
        if (shownAt < 0 && alertShown()) shownAt = frame;
    }
    ASSERT_GE(storedAt, 0) << "the reward never reached storage";
    ASSERT_GE(shownAt, 0) << "the reward was never shown";
    EXPECT_GE(shownAt, storedAt);
}

TEST(ShownOnceStored, AWriteThatFailsOnStorageIsToldAndWrittenAgain) {
    MemoryItemStorage items;
    items.SetWritesLater(true);
    std::vector<std::string> log;
    ItemSettingsStore store(items, [&log](const std::string& line) { log.push_back(line); });
    store.SetString("Credit", "1");
    const auto first = store.PendingCommit();
    ASSERT_TRUE(store.Commit());
    EXPECT_FALSE(store.IsCommitted(first));
    store.SetString("Credit", "2");
    EXPECT_FALSE(store.Commit()) << "a second write waits for the first";
    EXPECT_EQ(items.WritesAsked(), 1u);
    items.CompleteWrites(0, platform::ItemStorage::Result::Full);  // the quota was full
    EXPECT_TRUE(store.IsCommitted(first)) << "a failed commit is done: the game must not wait for it forever";
    EXPECT_TRUE(store.Commit());  // written again, whole
    EXPECT_TRUE(store.IsFailing());
    EXPECT_EQ(items.WritesAsked(), 2u);
    items.CompleteWrites();
    EXPECT_TRUE(store.Commit());
    EXPECT_FALSE(store.IsFailing());
    EXPECT_EQ(ItemSettingsStore::ReadOnly(items.Restarted()).entries.at("Credit"), "2");
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(log[0].find("quota exceeded"), std::string::npos) << log[0];
    EXPECT_NE(log[1].find("writable again"), std::string::npos) << log[1];
}
