// The browser keeps the saved game in one storage item (ItemSettingsStore): the same entries,
// name for name and content for content, as the desktop's SQLite file after the same play,
// and a stop at any frame leaves the same exact ledger at the next start.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "SpinFixture.h"
#include "TestSupport.h"
#include "game/save/StoredKeys.h"
#include "platform/store/ItemSettingsStore.h"
#include "platform/store/SqliteSettingsStore.h"

namespace {

using Map = std::map<std::string, std::string>;

// One seeded game on a given store, stepped frame by frame with the program's end-of-frame
// commit.
class StoredGame {
public:
    StoredGame(platform::SettingsStore& store, uint64_t seed) : _store(store) {
        SecurityPlayerPrefs::SetStore(&store);
        _host = std::make_unique<GameHost>(seed, *platform::ParseIsoUtc("2026-12-23T09:00:00Z"), ScreenInfo{},
                                           std::chrono::seconds(0), _services);
        _host->Start();
        _store.Commit();
    }
    ~StoredGame() { SecurityPlayerPrefs::SetStore(nullptr); }
    void Frame() {
        _host->Step();
        _store.Commit();
    }
    bool Tap(const std::string& name) { return engine::Input::Tap(*_host->root(), name); }
    Game& game() { return _host->game(); }

private:
    platform::SettingsStore& _store;
    GameServices _services;
    std::unique_ptr<GameHost> _host;
};

Map StoredInItem(const platform::MemoryItemStorage& items) {
    const auto decoded = platform::ItemSettingsStore::ReadOnly(items);
    EXPECT_TRUE(decoded.whole) << decoded.why;
    return decoded.entries;
}

Map StoredInFile(const std::filesystem::path& dir) { return platform::SqliteSettingsStore::ReadOnly(dir).entries; }

}  // namespace

TEST(BrowserSave, EveryFrameStoresWhatTheDesktopStores) {
    for (uint64_t seed : {11u, 2027u}) {
        SCOPED_TRACE(seed);
        testsupport::TempDir dir;
        platform::MemoryItemStorage items;
        Map desktop, browser;
        {
            auto file = platform::SqliteSettingsStore::Open(dir.path(), {});
            ASSERT_NE(file, nullptr);
            StoredGame game(*file, seed);
            std::vector<Map> frames;
            for (int frame = 0; frame < 900; ++frame) {
                if (frame % 300 == 10) game.Tap("Spin Button");
                if (frame == 500) game.Tap("Bet Button");
                game.Frame();
                if (frame % 50 == 0) frames.push_back(StoredInFile(dir.path()));
            }
            desktop = StoredInFile(dir.path());
            file.reset();

            platform::ItemSettingsStore item(items, {});
            StoredGame same(item, seed);
            for (int frame = 0; frame < 900; ++frame) {
                if (frame % 300 == 10) same.Tap("Spin Button");
                if (frame == 500) same.Tap("Bet Button");
                same.Frame();
                if (frame % 50 == 0) {
                    EXPECT_EQ(StoredInItem(items), frames[size_t(frame / 50)]) << "frame " << frame;
                }
            }
            browser = StoredInItem(items);
        }
        EXPECT_EQ(browser, desktop);
        EXPECT_GT(browser.size(), 5u);
    }
}

TEST(BrowserSave, AStopInAnyFrameOfASpinLeavesAnExactLedger) {
    // The credit stored at every frame of a paid spin, and what a restart from that frame's
    // item settles: never a refund, never a second draw.
    platform::MemoryItemStorage reference;
    std::vector<std::string> itemAt;
    std::vector<int> playCountAt;
    int64_t settled = 0, before = 0;
    {
        platform::ItemSettingsStore store(reference, {});
        StoredGame game(store, 7);
        before = SecurityPlayerPrefs::GetLong(keys::CREDIT, 0);
        ASSERT_TRUE(game.Tap("Spin Button"));
        for (int frame = 0; frame < 600; ++frame) {
            game.Frame();
            itemAt.push_back(reference.Get(platform::ItemSettingsStore::ITEM).text.value_or(""));
            playCountAt.push_back(SecurityPlayerPrefs::GetInt(keys::PLAY_COUNT, 0));
        }
        ASSERT_EQ(playCountAt[30], 0) << "the reels stop too early for this test";
        ASSERT_FALSE(game.game().IsSpinning());
        settled = SecurityPlayerPrefs::GetLong(keys::CREDIT, 0);
        ASSERT_NE(settled, before);
    }
    for (size_t stop : {size_t(0), size_t(1), size_t(30), size_t(120), size_t(599)}) {
        SCOPED_TRACE(stop);
        platform::MemoryItemStorage items;
        std::string why;
        ASSERT_EQ(items.Set(platform::ItemSettingsStore::ITEM, itemAt[stop], why), platform::ItemStorage::Result::Ok);
        platform::ItemSettingsStore store(items, {});
        StoredGame restarted(store, 4242);  // another seed: it must not draw again
        EXPECT_EQ(SecurityPlayerPrefs::GetInt(keys::PLAY_COUNT, 0), 1);
        EXPECT_EQ(SecurityPlayerPrefs::GetLong(keys::CREDIT, 0), settled);
    }
}
