// Stored settings: what every store promises (run on the memory store, on SQLite and on the
// browser's one-item form over memory items), and
// what the SQLite store does with its file — transactions, unreadable files, failing commits.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/store/SettingsStore.h"
#include "FaultFiles.h"
#include "TestSupport.h"
#include "platform/store/SqliteSettingsStore.h"
#include "platform/store/ItemSettingsStore.h"

namespace fs = std::filesystem;
using platform::MemorySettingsStore;
using platform::SqliteSettingsStore;
using Map = std::map<std::string, std::string>;

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;

// The stream is a temporary, so it is flushed and closed when the statement ends; callers can open
// the file straight after the call.
void WriteFile(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// The same seed gives the same bytes on every run, since the standard fixes the output of
// std::mt19937, so a failing case can be repeated.
std::string RandomBytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string out(n, '\0');
    for (char& c : out) c = static_cast<char>(rng() & 0xff);
    return out;
}

// A second connection to the same file, as another program (or a second process) has.
class Peer {
public:
    // The create flag lets a peer also make the first database in a folder, as the case with a
    // foreign prefs table needs; the folder itself has to exist.
    explicit Peer(const fs::path& file) {
        sqlite3_open_v2(file.string().c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        // A statement that meets a lock waits up to two seconds for it instead of failing at once
        // with SQLITE_BUSY.
        sqlite3_busy_timeout(_db, 2000);
    }
    ~Peer() { sqlite3_close_v2(_db); }
    int Exec(const std::string& sql) { return sqlite3_exec(_db, sql.c_str(), nullptr, nullptr, nullptr); }
    // Reads the first column of the result as text. SQL that can't be prepared gives the single
    // element "<error>", so a comparison with the expected rows fails with something to see.
    std::vector<std::string> Column(const std::string& sql) {
        std::vector<std::string> out;
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(_db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) return {"<error>"};
        while (sqlite3_step(s) == SQLITE_ROW) {
            auto text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
            // The length is asked for after sqlite3_column_text, which may convert the value, so
            // it counts the bytes of the text form. With it, a nul inside the value doesn't cut
            // the string short.
            out.emplace_back(text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(s, 0))) : "<null>");
        }
        sqlite3_finalize(s);
        return out;
    }
    // Reads the table through this connection, so the result holds what is committed to the file
    // and nothing a store still has in memory. A failed prepare becomes one entry with SQLite's
    // message as its value, which then shows up in the failed comparison.
    Map Rows() {
        Map out;
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(_db, "SELECT key, value FROM prefs", -1, &s, nullptr) != SQLITE_OK)
            return {{"<error>", sqlite3_errmsg(_db)}};
        while (sqlite3_step(s) == SQLITE_ROW) {
            auto text = [&](int i) {
                return std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, i)),
                                   static_cast<size_t>(sqlite3_column_bytes(s, i)));
            };
            out[text(0)] = text(1);
        }
        sqlite3_finalize(s);
        return out;
    }

private:
    sqlite3* _db = nullptr;
};

// Forgets the order of the entries, and of two with an equal key it keeps the first. A test about
// order has to compare Entries() itself.
Map ToMap(const std::vector<std::pair<std::string, std::string>>& entries) {
    return Map(entries.begin(), entries.end());
}

// Counts lines, not occurrences: a line that has `part` twice counts once.
size_t CountContaining(const std::vector<std::string>& lines, const std::string& part) {
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
        return l.find(part) != std::string::npos;
    }));
}

// ------------------------------------------------------------------------------------------
// The two stores behind one face: open, reopen (a restart), break and repair storage, and
// look at what storage holds.

struct MemoryBackend {
    std::function<void(const std::string&)> log;
    std::unique_ptr<MemorySettingsStore> store;
    // What the next Open() starts from: empty at first, then what Reopen() took from the store
    // before it.
    std::vector<std::pair<std::string, std::string>> stored;

    bool Open() {
        store = std::make_unique<MemorySettingsStore>(stored, log);
        return true;
    }
    // Memory has no file to outlive the store, so the stored entries are copied out before the
    // store goes away. Changes that were still pending at that moment are not in the copy.
    void Reopen() {
        stored = store->StoredEntries();
        store.reset();
        Open();
    }
    void BreakStorage() { store->SetCommitFails(true); }
    void RepairStorage() { store->SetCommitFails(false); }
    Map OnStorage() const { return ToMap(store->StoredEntries()); }
};

struct SqliteBackend {
    std::function<void(const std::string&)> log;
    std::unique_ptr<SqliteSettingsStore> store;
    TempDir dir;
    std::unique_ptr<Peer> locker;

    bool Open() {
        store = SqliteSettingsStore::Open(dir.path(), log);
        return store != nullptr;
    }
    // The old store is closed first. With Open() alone, the new store would be opened while the
    // old one still held its connection, as the assignment drops the old one last.
    void Reopen() {
        store.reset();
        Open();
    }
    // Another connection takes the write lock, as a second instance or a backup tool might.
    void BreakStorage() {
        locker = std::make_unique<Peer>(dir.path() / "prefs.sqlite3");
        // In write-ahead log mode this lock keeps other writers out but lets readers go on, so the
        // store's commits fail while OnStorage() can still read. It is held as long as `locker`
        // has its transaction open.
        ASSERT_EQ(locker->Exec("BEGIN EXCLUSIVE"), SQLITE_OK);
    }
    // Needs a BreakStorage() before it, since `locker` is null otherwise.
    void RepairStorage() {
        locker->Exec("ROLLBACK");
        locker.reset();
    }
    Map OnStorage() const { return Peer(dir.path() / "prefs.sqlite3").Rows(); }
};

// The browser's store over items in memory; a full quota breaks it, as a full localStorage does.
struct ItemBackend {
    std::function<void(const std::string&)> log;
    std::unique_ptr<platform::ItemSettingsStore> store;
    // Outlives the single store: Reopen() puts a new store over the same items, which is how
    // entries get across the restart.
    platform::MemoryItemStorage items;

    bool Open() {
        store = std::make_unique<platform::ItemSettingsStore>(items, log);
        return true;
    }
    void Reopen() {
        store.reset();
        Open();
    }
    // A quota of 1 leaves no room for a commit. The 0 in RepairStorage() has to stand for no
    // limit, as commits are expected to succeed after it.
    void BreakStorage() { items.SetQuota(1); }
    void RepairStorage() { items.SetQuota(0); }
    Map OnStorage() const { return platform::ItemSettingsStore::ReadOnly(items).entries; }
};

// Runs each TYPED_TEST below once per backend. A backend has to offer `log`, `store`, Open(),
// Reopen(), BreakStorage(), RepairStorage() and OnStorage(); a new one is added to `Backends` and
// gets the whole contract. Test bodies reach members through `this->` because the base class
// depends on the type parameter.
template <class Backend>
class SettingsStoreContract : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to be set before Open(), which hands the callback on to the store.
        backend.log = [this](const std::string& line) { logs.push_back(line); };
        ASSERT_TRUE(backend.Open());
    }
    // Looks the store up at each call. A reference taken before Reopen() refers to the destroyed
    // store, so tests call store() again after a restart.
    platform::CachedSettingsStore& store() { return *backend.store; }

    // Declared before `backend` so that it is destroyed after it: a store that logs while closing
    // still has a vector to write to.
    std::vector<std::string> logs;
    Backend backend;
};

// Gives the typed suites readable names, such as SettingsStoreContract/Sqlite, in place of
// numbers. Any type not named in the chain comes out as "Item", so a further backend needs a
// branch of its own.
struct BackendNames {
    template <class T>
    static std::string GetName(int) {
        return std::is_same_v<T, MemoryBackend> ? "Memory" : std::is_same_v<T, SqliteBackend> ? "Sqlite" : "Item";
    }
};

using Backends = ::testing::Types<MemoryBackend, SqliteBackend, ItemBackend>;
TYPED_TEST_SUITE(SettingsStoreContract, Backends, BackendNames);

}  // namespace

// A missing key and an empty value both read as "", so HasKey() is the one way here to tell them
// apart.
TYPED_TEST(SettingsStoreContract, BehavesAsAStringMap) {
    auto& s = this->store();
    EXPECT_EQ(s.GetString("missing"), "");
    EXPECT_FALSE(s.HasKey("missing"));

    s.SetString("empty", "");
    EXPECT_TRUE(s.HasKey("empty"));  // an empty value is an entry
    EXPECT_EQ(s.GetString("empty"), "");

    s.SetString("z", "1");
    s.SetString("a", "2");
    s.SetString("m", "3");
    s.SetString("a", "4");
    EXPECT_EQ(s.GetString("a"), "4");
    s.DeleteKey("m");
    s.DeleteKey("never there");
    EXPECT_FALSE(s.HasKey("m"));
    // Entries() lists by key, not by time of writing: "z" was set before "a" and comes last. The
    // second write to "a" replaced its value and added no entry.
    const std::vector<std::pair<std::string, std::string>> expected = {{"a", "4"}, {"empty", ""}, {"z", "1"}};
    EXPECT_EQ(s.Entries(), expected);
}

// Looks at storage beside the store after each step, first with new entries and then with an
// overwrite, a deletion and an addition pending together. Until the commit, storage has to show
// the state of the last one.
TYPED_TEST(SettingsStoreContract, OnlyCommitsReachStorage) {
    auto& s = this->store();
    s.SetString("a", "1");
    s.SetString("b", "2");
    EXPECT_TRUE(this->backend.OnStorage().empty());
    EXPECT_TRUE(s.Commit());
    EXPECT_EQ(this->backend.OnStorage(), (Map{{"a", "1"}, {"b", "2"}}));

    s.SetString("b", "3");
    s.DeleteKey("a");
    s.SetString("c", "4");
    EXPECT_EQ(this->backend.OnStorage(), (Map{{"a", "1"}, {"b", "2"}}));
    // Save() gives the test no result to check, so its success is read from storage and from
    // HasPendingChanges().
    s.Save();
    EXPECT_EQ(this->backend.OnStorage(), (Map{{"b", "3"}, {"c", "4"}}));
    EXPECT_FALSE(s.HasPendingChanges());
}

TYPED_TEST(SettingsStoreContract, CommittedEntriesSurviveARestartExactly) {
    // Each entry aims at one way to lose data: empty key or value, quotes that would end an SQL
    // string, nul bytes, text outside ASCII and a value beyond 64 KiB. The explicit lengths
    // matter, as a string built from the bare literal would stop at the nul: "nul", the nul and
    // "inside" make 3 + 1 + 6 = 10 bytes.
    const Map entries = {
        {"", "empty key"},
        {"empty value", ""},
        {"quote ' and \" and ); DROP TABLE prefs; --", "x'y\"z"},
        {std::string("nul\0inside", 10), std::string("v\0v", 3)},
        {"Grüße ★", "★ 123 ★"},
        {"long", std::string(70000, 'L')},
        {"0cc175b9c0f1b6a831c399e269772661", "ZmFrZSBjb250ZW50AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"},
    };
    for (const auto& [k, v] : entries) this->store().SetString(k, v);
    ASSERT_TRUE(this->store().Commit());
    this->backend.Reopen();
    ASSERT_NE(this->backend.store, nullptr);
    EXPECT_EQ(ToMap(this->store().Entries()), entries);
    EXPECT_EQ(this->backend.OnStorage(), entries);
}

// The clearing and the writes after it go out in one commit, and their order counts: "a" is
// cleared and then set to "5", so clearing after the writes would lose both "a" and "c". Up to the
// commit, storage still has its two old entries.
TYPED_TEST(SettingsStoreContract, DeleteAllThenWritesCommitAsOne) {
    auto& s = this->store();
    s.SetString("a", "1");
    s.SetString("b", "2");
    ASSERT_TRUE(s.Commit());
    s.DeleteAll();
    EXPECT_TRUE(s.Entries().empty());
    s.SetString("c", "3");
    s.SetString("a", "5");
    EXPECT_EQ(this->backend.OnStorage().size(), 2u);
    ASSERT_TRUE(s.Commit());
    EXPECT_EQ(this->backend.OnStorage(), (Map{{"a", "5"}, {"c", "3"}}));
    this->backend.Reopen();
    EXPECT_EQ(ToMap(this->store().Entries()), (Map{{"a", "5"}, {"c", "3"}}));
}

// Follows one outage from start to end: the store keeps every change while commits fail, logs the
// change into the failing state and the change back once each, and writes everything with the
// first commit that succeeds.
TYPED_TEST(SettingsStoreContract, FailedCommitsKeepEverythingAndAreLoggedOnce) {
    auto& s = this->store();
    s.SetString("kept", "1");
    s.SetString("gone", "x");
    ASSERT_TRUE(s.Commit());

    this->backend.BreakStorage();
    s.SetString("Credit", "a");
    s.DeleteKey("gone");
    // Five commits fail in a row while one key changes from "0" to "4". A line per failure would
    // give five lines where one is allowed.
    for (int frame = 0; frame < 5; ++frame) {
        s.SetString("PlayCount", std::to_string(frame));
        EXPECT_FALSE(s.Commit()) << frame;
    }
    EXPECT_TRUE(s.IsFailing());
    EXPECT_EQ(CountContaining(this->logs, "could not store"), 1u);
    // The game goes on with its state in memory.
    EXPECT_EQ(s.GetString("PlayCount"), "4");
    EXPECT_FALSE(s.HasKey("gone"));

    this->backend.RepairStorage();
    EXPECT_EQ(this->backend.OnStorage(), (Map{{"gone", "x"}, {"kept", "1"}}));  // nothing half-written
    s.SetString("late", "2");
    EXPECT_TRUE(s.Commit());
    EXPECT_FALSE(s.IsFailing());
    EXPECT_EQ(CountContaining(this->logs, "writable again"), 1u);
    // "Credit", the last "PlayCount" and the deletion of "gone" come from the outage, "late" from
    // after it, and "kept" was never touched again.
    const Map expected = {{"Credit", "a"}, {"PlayCount", "4"}, {"kept", "1"}, {"late", "2"}};
    EXPECT_EQ(this->backend.OnStorage(), expected);
    this->backend.Reopen();
    EXPECT_EQ(ToMap(this->store().Entries()), expected);
}

// With storage broken, an attempted write would fail and be logged. A true result and an empty log
// together show that no write was tried.
TYPED_TEST(SettingsStoreContract, CommitWithNothingPendingNeedsNoStorage) {
    this->store().SetString("a", "1");
    ASSERT_TRUE(this->store().Commit());
    this->backend.BreakStorage();
    EXPECT_TRUE(this->store().Commit());
    EXPECT_TRUE(this->logs.empty());
    this->backend.RepairStorage();
}

// ====================================== SQLite ============================================

TEST(SqliteSettingsStore, CreatesTheFolderAndAWriteAheadLogDatabase) {
    TempDir dir;
    const fs::path data = dir.path() / "nested" / "data";
    // Neither "nested" nor "data" exists yet, so Open() has to create both levels.
    auto store = SqliteSettingsStore::Open(data, {});
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->Path(), data / "prefs.sqlite3");
    EXPECT_TRUE(fs::is_regular_file(data / "prefs.sqlite3"));
    Peer peer(data / "prefs.sqlite3");
    // Write-ahead log mode is recorded in the database file, which is why another connection can
    // see what the store set.
    EXPECT_EQ(peer.Column("PRAGMA journal_mode"), std::vector<std::string>{"wal"});
    EXPECT_EQ(peer.Column("SELECT name FROM pragma_table_info('prefs') ORDER BY cid"),
              (std::vector<std::string>{"key", "value"}));
}

TEST(SqliteSettingsStore, AFailingWriteRollsBackTheWholeCommit) {
    TempDir dir;
    std::vector<std::string> logs;
    auto store = SqliteSettingsStore::Open(dir.path(), [&](const std::string& l) { logs.push_back(l); });
    ASSERT_NE(store, nullptr);
    store->SetString("old", "1");
    ASSERT_TRUE(store->Commit());

    // The third of the four writes fails inside the transaction (as a full disk would).
    Peer peer(dir.path() / "prefs.sqlite3");
    // RAISE(ABORT) undoes only the statement that set off the trigger and leaves the transaction
    // open with the earlier writes in it. The store has to roll back by itself, or "a" and "b"
    // could still reach the file.
    ASSERT_EQ(peer.Exec("CREATE TRIGGER full BEFORE INSERT ON prefs WHEN NEW.key = 'c' "
                        "BEGIN SELECT RAISE(ABORT, 'no space left'); END"),
              SQLITE_OK);
    store->SetString("a", "1");
    store->SetString("b", "2");
    store->SetString("c", "3");
    store->DeleteKey("old");
    EXPECT_FALSE(store->Commit());
    EXPECT_EQ(peer.Rows(), (Map{{"old", "1"}}));
    ASSERT_EQ(CountContaining(logs, "could not store"), 1u);
    // The trigger's own message has to turn up in the log, so the store must pass on SQLite's
    // error text.
    EXPECT_EQ(CountContaining(logs, "no space left"), 1u);

    ASSERT_EQ(peer.Exec("DROP TRIGGER full"), SQLITE_OK);
    // Nothing is set again before this commit: the four changes were still pending after the
    // failure and now go through together.
    EXPECT_TRUE(store->Commit());
    EXPECT_EQ(peer.Rows(), (Map{{"a", "1"}, {"b", "2"}, {"c", "3"}}));
}

TEST(SqliteSettingsStore, ClosingCommitsWhatIsPending) {
    TempDir dir;
    {
        auto store = SqliteSettingsStore::Open(dir.path(), {});
        ASSERT_NE(store, nullptr);
        store->SetString("Credit", "x");
    }
    // Read after the inner scope has destroyed the store; no Commit() was called, so the row can
    // only come from closing.
    EXPECT_EQ(Peer(dir.path() / "prefs.sqlite3").Rows(), (Map{{"Credit", "x"}}));
}

// The other connection adds its row after the store has loaded, so the store doesn't know that
// key. Deleting the known keys one by one would leave "theirs" behind; the whole table has to be
// cleared.
TEST(SqliteSettingsStore, DeleteAllRemovesRowsItNeverLoaded) {
    TempDir dir;
    auto store = SqliteSettingsStore::Open(dir.path(), {});
    ASSERT_NE(store, nullptr);
    store->SetString("ours", "1");
    ASSERT_TRUE(store->Commit());
    Peer peer(dir.path() / "prefs.sqlite3");
    ASSERT_EQ(peer.Exec("INSERT INTO prefs (key, value) VALUES ('theirs', '2')"), SQLITE_OK);
    store->DeleteAll();
    ASSERT_TRUE(store->Commit());
    EXPECT_TRUE(peer.Rows().empty());
}

TEST(SqliteSettingsStore, OpensWhileAnotherConnectionHoldsTheWriteLock) {
    TempDir dir;
    SqliteSettingsStore::Open(dir.path(), {})->SetString("Bet", "5");  // committed on close
    Peer locker(dir.path() / "prefs.sqlite3");
    // Readers go on beside a writer in write-ahead log mode, so opening and reading "5" work under
    // this lock and only the commit fails. The "6" stays pending and is written once the lock is
    // gone.
    ASSERT_EQ(locker.Exec("BEGIN EXCLUSIVE"), SQLITE_OK);
    auto store = SqliteSettingsStore::Open(dir.path(), {});
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->GetString("Bet"), "5");
    store->SetString("Bet", "6");
    EXPECT_FALSE(store->Commit());
    locker.Exec("ROLLBACK");
    EXPECT_TRUE(store->Commit());
    EXPECT_EQ(locker.Rows(), (Map{{"Bet", "6"}}));
}

namespace {

// Files of a data folder whose prefs.sqlite3 can't be read, keyed by file name.
using Damage = std::function<std::map<std::string, std::string>(const fs::path& data)>;

// Gives back what it wrote, so that a case can return it as the contents expected under the new
// names.
std::map<std::string, std::string> WriteAll(const fs::path& data, std::map<std::string, std::string> files) {
    for (const auto& [name, bytes] : files) WriteFile(data / name, bytes);
    return files;
}

// Group 1 is the time stamp; the optional group after it is a counter for a name already taken. As
// the whole name has to match, a moved "-wal" or "-shm" is not counted as a main file.
const std::regex kMovedAside(R"(prefs\.sqlite3\.corrupt-(\d{8}T\d{6}Z)(-\d+)?)");

// Names in `data` of moved-aside main files.
std::vector<std::string> MovedAside(const fs::path& data) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(data)) {
        std::string name = e.path().filename().string();
        if (std::regex_match(name, kMovedAside)) out.push_back(name);
    }
    // A directory iterator has no fixed order, so the names are sorted to give the same result on
    // each run.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

TEST(SqliteSettingsStore, UnreadableFileIsMovedAsideAndTheStoreStartsEmpty) {
    std::string text;
    for (int i = 0; i < 200; ++i) text += "this is not a database\n";
    // Each case damages a fresh folder and returns the damaged files by name, with the bytes that
    // have to be found again after the move.
    const std::pair<const char*, Damage> cases[] = {
        {"text with stray -wal and -shm",
         [&](const fs::path& d) {
             return WriteAll(d, {{"prefs.sqlite3", text},
                                 {"prefs.sqlite3-wal", RandomBytes(4000, 1)},
                                 {"prefs.sqlite3-shm", RandomBytes(32768, 2)}});
         }},
        {"random bytes", [](const fs::path& d) { return WriteAll(d, {{"prefs.sqlite3", RandomBytes(8192, 3)}}); }},
        {"database header, random body",
         [](const fs::path& d) {
             // The first 16 bytes are the mark of an SQLite file, its closing nul included, so
             // this case gets past a check of the mark alone. With 8176 random bytes the file is
             // 8192 long.
             return WriteAll(d, {{"prefs.sqlite3", std::string("SQLite format 3\0", 16) + RandomBytes(8176, 4)}});
         }},
        {"damaged table pages",
         [](const fs::path& d) {
             {
                 // Closing this store at the end of the block commits the 300 entries and, as it
                 // is the last connection, brings the log into the main file. Only then does
                 // ReadFile() below see the whole table.
                 auto store = SqliteSettingsStore::Open(d, {});
                 for (int i = 0; i < 300; ++i) store->SetString("key" + std::to_string(i), std::string(200, 'v'));
             }
             std::string bytes = ReadFile(d / "prefs.sqlite3");
             EXPECT_GT(bytes.size(), 3u * 4096);
             // Overwrites bytes 4096 to 12287 and leaves the first 4096, with the file header, as
             // they were. The damage is met only when the pages behind them are read.
             std::fill(bytes.begin() + 4096, bytes.begin() + 3 * 4096, '\xa5');
             return WriteAll(d, {{"prefs.sqlite3", bytes}});
         }},
        {"someone else's table named prefs",
         [](const fs::path& d) {
             // A sound database, but with columns `name` and `data` where the store has `key` and
             // `value`. The temporary peer is closed at the end of the statement, before the file
             // is read for comparison.
             Peer(d / "prefs.sqlite3").Exec("CREATE TABLE prefs (name TEXT, data BLOB); INSERT INTO prefs VALUES ('a', x'00')");
             return std::map<std::string, std::string>{{"prefs.sqlite3", ReadFile(d / "prefs.sqlite3")}};
         }},
    };
    for (const auto& [what, damage] : cases) {
        SCOPED_TRACE(what);
        TempDir dir;
        const auto files = damage(dir.path());
        std::vector<std::string> logs;
        const auto before = std::chrono::system_clock::now();
        auto store = SqliteSettingsStore::Open(dir.path(), [&](const std::string& l) { logs.push_back(l); });
        const auto after = std::chrono::system_clock::now();
        ASSERT_NE(store, nullptr);
        EXPECT_TRUE(store->Entries().empty());

        // Moved, not deleted: every damaged file is there under the new name, unchanged.
        const auto moved = MovedAside(dir.path());
        ASSERT_EQ(moved.size(), 1u);
        for (const auto& [name, bytes] : files) {
            // What follows the main file's name is kept through the move: "" for the database
            // itself, "-wal" for its log, which is then looked for at moved[0] + "-wal".
            const std::string suffix = name.substr(std::string("prefs.sqlite3").size());
            EXPECT_TRUE(ReadFile(dir.path() / (moved[0] + suffix)) == bytes) << name << " not kept as " << moved[0] + suffix;
        }
        EXPECT_EQ(CountContaining(logs, "moved aside to " + (dir.path() / moved[0]).string()), 1u);
        EXPECT_EQ(CountContaining(logs, "starting with empty settings"), 1u);

        // The stamp is the UTC time of the opening.
        std::smatch m;
        ASSERT_TRUE(std::regex_match(moved[0], m, kMovedAside));
        std::tm tm{};
        ASSERT_NE(strptime(m[1].str().c_str(), "%Y%m%dT%H%M%SZ", &tm), nullptr);
        // timegm() reads the fields as UTC, where mktime() would take them as local time and shift
        // the result by the zone's offset.
        const auto stamp = std::chrono::system_clock::from_time_t(timegm(&tm));
        // The stamp has whole seconds only. An opening at 10.7 s is stamped 10, which is earlier
        // than `before` unless that is rounded down as well; `after` needs no rounding.
        EXPECT_GE(stamp, std::chrono::floor<std::chrono::seconds>(before));
        EXPECT_LE(stamp, after);

        // The fresh file works and is not moved aside again.
        store->SetString("Bet", "5");
        ASSERT_TRUE(store->Commit());
        store.reset();
        // Cleared once the first store is closed, so the empty log checked below speaks for the
        // second opening alone.
        logs.clear();
        store = SqliteSettingsStore::Open(dir.path(), [&](const std::string& l) { logs.push_back(l); });
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(store->GetString("Bet"), "5");
        EXPECT_EQ(MovedAside(dir.path()).size(), 1u);
        EXPECT_TRUE(logs.empty());
    }
}

TEST(SqliteSettingsStore, AJournalWithoutItsDatabaseIsMovedAsideNotDeleted) {
    // SQLite would delete a "-wal" beside a missing or empty database file.
    for (const bool emptyMain : {false, true}) {
        SCOPED_TRACE(emptyMain ? "empty database file" : "no database file");
        TempDir dir;
        const std::string wal = RandomBytes(5000, 9);
        WriteFile(dir.path() / "prefs.sqlite3-wal", wal);
        if (emptyMain) WriteFile(dir.path() / "prefs.sqlite3", "");
        std::vector<std::string> logs;
        auto store = SqliteSettingsStore::Open(dir.path(), [&](const std::string& l) { logs.push_back(l); });
        ASSERT_NE(store, nullptr);
        // Searches by content, not by name, so the journal is found wherever it went; exactly one
        // file may hold it.
        std::vector<std::string> kept;
        for (const auto& e : fs::directory_iterator(dir.path()))
            if (ReadFile(e.path()) == wal) kept.push_back(e.path().filename().string());
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_TRUE(std::regex_match(kept[0], std::regex(R"(prefs\.sqlite3\.corrupt-\d{8}T\d{6}Z-wal)"))) << kept[0];
        EXPECT_EQ(CountContaining(logs, "moved aside"), 1u);
        store->SetString("a", "1");
        EXPECT_TRUE(store->Commit());
    }
}

TEST(SqliteSettingsStore, TimeStampIsUtcWhateverTheLocalZone) {
    TempDir dir;
    WriteFile(dir.path() / "prefs.sqlite3", "garbage garbage garbage garbage");
    const char* oldTz = getenv("TZ");
    // Copied because a later setenv() may invalidate the pointer that getenv() gave.
    const std::string saved = oldTz ? oldTz : "";
    // POSIX zones count the other way round: the number is what is added to local time to get UTC,
    // so "-9" lies ahead of it.
    setenv("TZ", "JST-9", 1);  // nine hours ahead of UTC, no zone database needed
    tzset();
    auto store = SqliteSettingsStore::Open(dir.path(), {});
    // The zone belongs to the whole process. It is put back before the first ASSERT, which would
    // leave the test on failure and hand the changed zone to the tests after it.
    if (oldTz) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
    tzset();
    ASSERT_NE(store, nullptr);
    const auto moved = MovedAside(dir.path());
    ASSERT_EQ(moved.size(), 1u);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(moved[0], m, kMovedAside));
    std::tm tm{};
    ASSERT_NE(strptime(m[1].str().c_str(), "%Y%m%dT%H%M%SZ", &tm), nullptr);
    const auto stamp = std::chrono::system_clock::from_time_t(timegm(&tm));
    // A stamp in local time would be 540 minutes off, far outside the one minute allowed for the
    // run itself.
    EXPECT_LT(std::chrono::abs(stamp - std::chrono::system_clock::now()), std::chrono::minutes(1));
}

TEST(SqliteSettingsStore, RepeatedDamageNeverOverwritesAMovedAsideFile) {
    TempDir dir;
    const std::string first = "first damaged file", second = "second damaged file";
    WriteFile(dir.path() / "prefs.sqlite3", first);
    ASSERT_NE(SqliteSettingsStore::Open(dir.path(), {}), nullptr);
    // Replaces the fresh database the first opening left behind; that store was a temporary and is
    // already closed. Within the same second both moves want the same stamp, so the second needs
    // another name.
    WriteFile(dir.path() / "prefs.sqlite3", second);  // most likely within the same second
    ASSERT_NE(SqliteSettingsStore::Open(dir.path(), {}), nullptr);
    const auto moved = MovedAside(dir.path());
    ASSERT_EQ(moved.size(), 2u);
    // Compares the contents as a sorted pair, so it doesn't matter which of the two names holds
    // which file.
    std::vector<std::string> contents = {ReadFile(dir.path() / moved[0]), ReadFile(dir.path() / moved[1])};
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{first, second}));
}

TEST(SqliteSettingsStore, AFileWithNoNameFreeBesideItIsLeftAsItIsAndTheStartGoesOn) {
    // A folder so deep that the file's own path fits the system's limit and no longer name
    // beside it does.
    TempDir dir;
    fs::path data = dir.path();
    // "/prefs.sqlite3" has 14 characters, so the folder path may be 4081 long and the file's path
    // then reaches 4095. The loop adds names of at most 200 characters, taking one off for the
    // separator: with 50 left it appends a slash and 49 letters.
    const size_t fits = 4095 - std::string("/prefs.sqlite3").size();
    while (data.string().size() < fits) data /= std::string(std::min<size_t>(200, fits - data.string().size() - 1), 'd');
    // 4081 and the 23 characters of "/prefs.sqlite3.corrupt-" make 4104, past the limit before the
    // stamp is even added.
    ASSERT_GE(data.string().size() + std::string("/prefs.sqlite3.corrupt-").size(), 4096u);
    fs::create_directories(data);
    const std::string garbage = "garbage garbage garbage garbage";
    WriteFile(data / "prefs.sqlite3", garbage);
    std::vector<std::string> logs;
    auto store = SqliteSettingsStore::Open(data, [&](const std::string& l) { logs.push_back(l); });
    EXPECT_EQ(store, nullptr);
    EXPECT_EQ(ReadFile(data / "prefs.sqlite3"), garbage);
    EXPECT_EQ(CountContaining(logs, "could not be moved aside: no free name beside"), 1u);
    EXPECT_EQ(CountContaining(logs, "kept in memory only"), 1u);
}

TEST(SqliteSettingsStore, GivesNullWhenNoDatabaseCanBeCreated) {
    TempDir dir;
    // A regular file stands where a folder is needed, so nothing can be created below it. Unlike
    // missing permissions, this also holds when the tests run as root.
    WriteFile(dir.path() / "not a folder", "x");
    std::vector<std::string> logs;
    auto store = SqliteSettingsStore::Open(dir.path() / "not a folder" / "data",
                                           [&](const std::string& l) { logs.push_back(l); });
    EXPECT_EQ(store, nullptr);
    EXPECT_EQ(CountContaining(logs, "kept in memory only"), 1u);
}

// A file that opens and reads but takes no write (its log or shared index another user's,
// a disk that fails every write). Every
// frame's commit fails, but the store opens the file again at most once a second (however
// slow the frames), says it is writing again only when a write has got through since, and
// stores everything once there is room.
TEST(SqliteSettingsStore, AFileThatOpensButCanNotBeWrittenIsOpenedAgainAtMostOnceASecond) {
    TempDir dir;
    std::vector<std::string> logs;
    auto& faults = testsupport::FaultFiles::Installed();
    auto store = SqliteSettingsStore::Open(dir.path(), [&](const std::string& l) { logs.push_back(l); });
    ASSERT_TRUE(store && store->IsWritable());
    store->SetString("Credit", "1000");
    ASSERT_TRUE(store->Commit());
    // Drops earlier lines so that the counts below cover only the failing stretch.
    logs.clear();

    // Only writes are made to fail. Opening still works, so nothing but the store's own limit
    // keeps it from opening the file again at every frame.
    faults.Arm(1, testsupport::FaultFiles::Fault::IoError, testsupport::FaultFiles::Mode::FromThenOn,
               testsupport::FaultFiles::Call::Write);
    const auto began = std::chrono::steady_clock::now();
    for (int frame = 0; frame < 300; ++frame) {
        store->SetString("Credit", std::to_string(2000 + frame));
        EXPECT_FALSE(store->Commit());
    }
    // The allowance grows with the time the loop took, so a slow machine doesn't fail the check:
    // after 0.5 s it is 3 * 2.5, cut to 7 opens for 300 frames.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    // Taken before the commit and the reading further down, whose openings are not part of the
    // limit.
    const long opens = faults.Opens();
    faults.Disarm();
    // A reopening opens the file and its log: a few files a second at most, not every frame.
    EXPECT_LE(opens, long(3 * (seconds + 2))) << "opened again every frame";
    EXPECT_LE(CountContaining(logs, "opened for writing again"), 1u) << "one line per change of state, not per frame";
    // The message is evaluated only when the check fails, and then there are at least three lines,
    // so back() has one to return.
    EXPECT_LE(logs.size(), 2u) << logs.back();
    EXPECT_EQ(CountContaining(logs, "could not store"), 1u);

    // Comes right after the fault is lifted, with no pause, and still has to succeed. Only the
    // last value is pending, 2000 + 299 = "2299", which is what the file is checked for at the
    // end.
    EXPECT_TRUE(store->Commit());
    EXPECT_EQ(CountContaining(logs, "storage writable again"), 1u);
    store.reset();
    EXPECT_EQ(SqliteSettingsStore::ReadOnly(dir.path()).entries.at("Credit"), "2299");
}

// ================================= the memory store ======================================

TEST(MemorySettingsStore, CountsTransactionsAndStartsFromStoredEntries) {
    MemorySettingsStore store({{"a", "1"}}, {});
    EXPECT_EQ(store.GetString("a"), "1");
    // Succeeds without a transaction: entries given to the constructor count as stored already,
    // not as pending.
    EXPECT_TRUE(store.Commit());
    EXPECT_EQ(store.TransactionCount(), 0);  // nothing to write
    store.SetString("b", "2");
    store.SetString("c", "3");
    store.DeleteKey("a");
    EXPECT_TRUE(store.Commit());
    // Two writes and a deletion make one transaction; the count goes up per commit that writes,
    // not per change.
    EXPECT_EQ(store.TransactionCount(), 1);
    EXPECT_EQ(ToMap(store.StoredEntries()), (Map{{"b", "2"}, {"c", "3"}}));
}
