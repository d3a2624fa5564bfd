// The SQLite store when its file system misbehaves: a read-only file or folder at start, a
// small disk that fills up, files that are not the store's own, a symbolic link. The file
// system faults are made by a thin layer beneath SQLite (the tests may run with privileges
// that ignore file permissions), which passes everything else on to the real one.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "platform/store/SqliteSettingsStore.h"

namespace fs = std::filesystem;
using platform::SqliteSettingsStore;
using Map = std::map<std::string, std::string>;

namespace {

using testsupport::TempDir;

// ------------------------------------------------------------------------------------------
// The file system beneath SQLite, with faults the test switches on and off.

struct Faults {
    bool readOnlyFiles = false;   // database files open for reading only (no write permission)
    bool readOnlyFolder = false;  // no file can be made, no shared-memory index either
    int64_t capacity = -1;        // bytes all files together may hold; beyond it writes fail (disk full)
    bool failWrites = false;      // every write fails, as on a disk remounted read-only
};

// Shared by all files opened through the layer, since SQLite's callbacks know nothing of the test.
// The read-only file flag acts when a file is opened; failWrites and capacity also hit files that
// are already open.
Faults g_faults;
sqlite3_vfs* g_real = nullptr;
// Guards g_sizes, whose sum decides whether a write still fits.
std::mutex g_sizesMutex;
std::map<std::string, int64_t> g_sizes;  // per file: its size as written through us

// SQLite allocates this as raw memory and passes it around as a sqlite3_file, so base has to stay
// the first member. The real file system's own file object lies directly behind it, in the extra
// room asked for in SetUp.
struct FaultyFile {
    sqlite3_file base;
    std::string name;
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

FaultyFile* F(sqlite3_file* f) { return reinterpret_cast<FaultyFile*>(f); }

// Takes no lock itself: the caller has to hold g_sizesMutex, because the mutex isn't recursive and
// Write already has it.
int64_t TotalSize() {
    int64_t total = 0;
    for (const auto& [name, size] : g_sizes) total += size;
    return total;
}

int Close(sqlite3_file* f) {
    int rc = F(f)->real()->pMethods ? F(f)->real()->pMethods->xClose(F(f)->real()) : SQLITE_OK;
    // Open built the string in raw memory, and SQLite frees that memory without running
    // destructors, so it has to be ended by hand here.
    F(f)->name.~basic_string();
    return rc;
}
int Read(sqlite3_file* f, void* p, int n, sqlite3_int64 o) { return F(f)->real()->pMethods->xRead(F(f)->real(), p, n, o); }
int Write(sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
    // Comes before the size is recorded, so a failed write doesn't count as used space.
    if (g_faults.failWrites) return SQLITE_IOERR_WRITE;
    {
        std::lock_guard<std::mutex> lock(g_sizesMutex);
        int64_t& size = g_sizes[F(f)->name];
        // Overwriting bytes within the file takes no new room; only the part beyond its end
        // counts.
        const int64_t grown = std::max(size, int64_t(o) + n);
        // The file's old size is swapped for its new one in the sum. With capacity 1000, a total
        // of 900 and a file of 400, writing 100 bytes at 350 gives 950 and fits; 200 bytes at 400
        // give 1100 and fail. A refused write leaves the recorded size as it was.
        if (g_faults.capacity >= 0 && TotalSize() - size + grown > g_faults.capacity) return SQLITE_FULL;
        size = grown;
    }
    return F(f)->real()->pMethods->xWrite(F(f)->real(), p, n, o);
}
// Shortening a file gives its bytes back to the capacity and works even when the disk is full.
// AFullDiskIsRecoveredFromByCuttingTheLog depends on this.
int Truncate(sqlite3_file* f, sqlite3_int64 size) {
    {
        std::lock_guard<std::mutex> lock(g_sizesMutex);
        g_sizes[F(f)->name] = size;
    }
    return F(f)->real()->pMethods->xTruncate(F(f)->real(), size);
}
int Sync(sqlite3_file* f, int flags) { return F(f)->real()->pMethods->xSync(F(f)->real(), flags); }
int FileSize(sqlite3_file* f, sqlite3_int64* size) { return F(f)->real()->pMethods->xFileSize(F(f)->real(), size); }
int Lock(sqlite3_file* f, int l) { return F(f)->real()->pMethods->xLock(F(f)->real(), l); }
int Unlock(sqlite3_file* f, int l) { return F(f)->real()->pMethods->xUnlock(F(f)->real(), l); }
int CheckLock(sqlite3_file* f, int* out) { return F(f)->real()->pMethods->xCheckReservedLock(F(f)->real(), out); }
int Control(sqlite3_file* f, int op, void* arg) { return F(f)->real()->pMethods->xFileControl(F(f)->real(), op, arg); }
int SectorSize(sqlite3_file* f) { return F(f)->real()->pMethods->xSectorSize(F(f)->real()); }
int Device(sqlite3_file* f) { return F(f)->real()->pMethods->xDeviceCharacteristics(F(f)->real()); }
int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** p) {
    // The index lives in a file beside the database, which a read-only folder can't hold.
    if (g_faults.readOnlyFolder) return SQLITE_IOERR_SHMOPEN;
    return F(f)->real()->pMethods->xShmMap(F(f)->real(), region, size, extend, p);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) { return F(f)->real()->pMethods->xShmLock(F(f)->real(), offset, n, flags); }
void ShmBarrier(sqlite3_file* f) { F(f)->real()->pMethods->xShmBarrier(F(f)->real()); }
int ShmUnmap(sqlite3_file* f, int drop) { return F(f)->real()->pMethods->xShmUnmap(F(f)->real(), drop); }
int Fetch(sqlite3_file* f, sqlite3_int64 o, int n, void** p) { return F(f)->real()->pMethods->xFetch(F(f)->real(), o, n, p); }
int Unfetch(sqlite3_file* f, sqlite3_int64 o, void* p) { return F(f)->real()->pMethods->xUnfetch(F(f)->real(), o, p); }

// The entries are matched by position, so their order has to be that of sqlite3_io_methods.
// Version 3 tells SQLite that the shared-memory and the fetch methods are present, and they call
// on the real file's methods of the same kind.
const sqlite3_io_methods kMethods = {3,       Close,    Read,      Write,     Truncate, Sync,       FileSize,
                                     Lock,    Unlock,   CheckLock, Control,   SectorSize, Device,   ShmMap,
                                     ShmLock, ShmBarrier, ShmUnmap, Fetch,    Unfetch};

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    FaultyFile* f = F(file);
    // SQLite passes no name for some temporary files. They get an empty one.
    new (&f->name) std::string(name ? name : "");
    // SQLite calls xClose after a failed open if the methods are set. They stay null until
    // everything has worked, so each failing path below has to destroy the name itself.
    f->base.pMethods = nullptr;
    f->real()->pMethods = nullptr;
    const bool exists = name && fs::exists(name);
    // Only making a new file is refused. Files already in the folder can still be opened, as in a
    // real folder without write permission.
    if (g_faults.readOnlyFolder && !exists && (flags & SQLITE_OPEN_CREATE)) {
        f->name.~basic_string();
        return SQLITE_CANTOPEN;
    }
    // Opens an existing database for reading although writing was asked for, and lets the flags
    // passed back tell SQLite so. The log and other files aren't touched by this fault.
    if (g_faults.readOnlyFiles && (flags & SQLITE_OPEN_MAIN_DB) && (flags & SQLITE_OPEN_READWRITE) && exists) {
        flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
    }
    int rc = g_real->xOpen(g_real, name, f->real(), flags, outFlags);
    if (rc != SQLITE_OK) {
        f->name.~basic_string();
        return rc;
    }
    if (name) {
        std::lock_guard<std::mutex> lock(g_sizesMutex);
        std::error_code ec;
        const auto size = fs::file_size(name, ec);
        // Starts from the size on disk, so bytes written before this opening count towards the
        // capacity as well. A size that can't be read counts as zero.
        g_sizes[name] = ec ? 0 : int64_t(size);
    }
    f->base.pMethods = &kMethods;
    return SQLITE_OK;
}
int Delete(sqlite3_vfs*, const char* name, int syncDir) {
    if (g_faults.readOnlyFolder) return SQLITE_IOERR_DELETE;
    {
        std::lock_guard<std::mutex> lock(g_sizesMutex);
        // A deleted file no longer takes up room on the pretended disk.
        g_sizes.erase(name);
    }
    return g_real->xDelete(g_real, name, syncDir);
}
int Access(sqlite3_vfs*, const char* name, int flags, int* out) { return g_real->xAccess(g_real, name, flags, out); }
int FullPathname(sqlite3_vfs*, const char* name, int n, char* out) { return g_real->xFullPathname(g_real, name, n, out); }
void* DlOpen(sqlite3_vfs*, const char* name) { return g_real->xDlOpen(g_real, name); }
void DlError(sqlite3_vfs*, int n, char* out) { g_real->xDlError(g_real, n, out); }
// A function that returns a pointer to a function, the form SQLite requires for looking up a
// symbol.
void (*DlSym(sqlite3_vfs*, void* h, const char* s))(void) { return g_real->xDlSym(g_real, h, s); }
void DlClose(sqlite3_vfs*, void* h) { g_real->xDlClose(g_real, h); }
int Randomness(sqlite3_vfs*, int n, char* out) { return g_real->xRandomness(g_real, n, out); }
int Sleep(sqlite3_vfs*, int us) { return g_real->xSleep(g_real, us); }
int CurrentTime(sqlite3_vfs*, double* t) { return g_real->xCurrentTime(g_real, t); }
int GetLastError(sqlite3_vfs*, int n, char* out) { return g_real->xGetLastError ? g_real->xGetLastError(g_real, n, out) : 0; }
int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* t) { return g_real->xCurrentTimeInt64(g_real, t); }

// SQLite links this very object into its list instead of copying it, so it has to outlive its
// registration. That is why it is a global and not a local of SetUp.
sqlite3_vfs g_faulty;

// The faulty file system as SQLite's default for one test; the real one again afterwards.
class FaultyFileSystem : public ::testing::Test {
protected:
    void SetUp() override {
        // The layer sits on SQLite's file system for Unix-like platforms; where that isn't built
        // in, the tests stop here.
        g_real = sqlite3_vfs_find("unix");
        ASSERT_NE(g_real, nullptr);
        // The file size asked for covers our own part plus the real file object behind it. Version
        // 2 includes CurrentTimeInt64, and the three system call entries of version 3 stay null.
        g_faulty = sqlite3_vfs{2,          int(sizeof(FaultyFile)) + g_real->szOsFile, g_real->mxPathname, nullptr,
                               "faulty",   nullptr,   Open,      Delete,    Access,   FullPathname, DlOpen,
                               DlError,    DlSym,     DlClose,   Randomness, Sleep,   CurrentTime,  GetLastError,
                               CurrentTimeInt64, nullptr, nullptr, nullptr};
        // The 1 makes it the default, so the store needs no special setting to run on it.
        ASSERT_EQ(sqlite3_vfs_register(&g_faulty, 1), SQLITE_OK);
        g_faults = {};
        g_sizes.clear();
    }
    // Stores that are locals of a test are destroyed by now, so no connection still uses the layer
    // when it is taken away. Registering the real file system again with 1 makes it the default
    // once more.
    void TearDown() override {
        g_faults = {};
        sqlite3_vfs_unregister(&g_faulty);
        sqlite3_vfs_register(g_real, 1);
    }

    // All stores opened this way add to the same log, so messages of earlier openings stay unless
    // a test clears them.
    std::unique_ptr<SqliteSettingsStore> OpenStore() {
        return SqliteSettingsStore::Open(dir.path(), [this](const std::string& l) { logs.push_back(l); });
    }
    // A saved game on disk, written with no faults.
    void Save(const Map& entries) {
        auto store = OpenStore();
        ASSERT_NE(store, nullptr);
        for (const auto& [k, v] : entries) store->SetString(k, v);
        ASSERT_TRUE(store->Commit());
    }
    // Loads the entries through a new store with the faults off, then puts them back, so a fault
    // still active can't hide what is on disk. Tests close their own store first, which leaves the
    // file to this one.
    Map Saved() {
        const Faults faults = g_faults;
        g_faults = {};
        auto store = OpenStore();
        g_faults = faults;
        // An entry no test expects, so a failed opening can't look like an empty store.
        if (!store) return Map{{"<none>", ""}};
        const auto entries = store->Entries();
        return Map(entries.begin(), entries.end());
    }
    bool Logged(const std::string& part) const {
        for (const auto& l : logs)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    // Waits out the store's pause between attempts to open the file for writing.
    static void AfterTheRetryPause() { std::this_thread::sleep_for(std::chrono::milliseconds(1100)); }

    TempDir dir;
    std::vector<std::string> logs;
};

// Main files only: a moved log or index carries the same mark and would otherwise be counted a
// second time.
std::vector<std::string> MovedAside(const fs::path& dir) {
    std::vector<std::string> names;
    for (auto& f : fs::directory_iterator(dir)) {
        const std::string n = f.path().filename().string();
        if (n.find(".corrupt-") != std::string::npos && n.find("-wal") == std::string::npos &&
            n.find("-shm") == std::string::npos && n.find("-journal") == std::string::npos)
            names.push_back(n);
    }
    return names;
}

}  // namespace

TEST_F(FaultyFileSystem, AFileReadOnlyAtStartIsPlayedFromAndSavedOnceItIsWritable) {
    Save({{"Credit", "777777"}});
    // Set before the store is opened, because the layer looks at this flag only while opening a
    // file.
    g_faults.readOnlyFiles = true;
    auto store = OpenStore();
    ASSERT_NE(store, nullptr);
    EXPECT_FALSE(store->IsWritable());
    EXPECT_EQ(store->GetString("Credit"), "777777");
    store->SetString("Credit", "777700");
    EXPECT_FALSE(store->Commit());
    AfterTheRetryPause();
    EXPECT_FALSE(store->Commit());  // still read-only: tried again, still pending

    // The handle that is already open stays read-only. The store can write only after opening the
    // file again, which it tries once its pause is over.
    g_faults.readOnlyFiles = false;
    AfterTheRetryPause();
    EXPECT_TRUE(store->Commit());
    EXPECT_TRUE(store->IsWritable());
    // A second commit shows that the store goes on writing normally and hasn't just emptied its
    // backlog once.
    store->SetString("Bet", "5");
    EXPECT_TRUE(store->Commit());
    store.reset();
    EXPECT_EQ(Saved(), (Map{{"Bet", "5"}, {"Credit", "777700"}}));
}

TEST_F(FaultyFileSystem, CommitsThatStartFailingDuringPlayAreStoredOnceWritesWorkAgain) {
    Save({{"Credit", "777777"}});
    auto store = OpenStore();
    ASSERT_TRUE(store->IsWritable());
    // Unlike the read-only flags this hits the connection that is already open, so the store
    // starts out writable and fails in the middle of play.
    g_faults.failWrites = true;
    store->SetString("Credit", "777700");
    EXPECT_FALSE(store->Commit());
    store->SetString("Bet", "4");
    AfterTheRetryPause();
    EXPECT_FALSE(store->Commit());  // a fresh connection fails the same way: still pending
    g_faults.failWrites = false;
    AfterTheRetryPause();
    EXPECT_TRUE(store->Commit());
    store.reset();
    // Both changes arrive, though they were made before two different failed commits.
    EXPECT_EQ(Saved(), (Map{{"Bet", "4"}, {"Credit", "777700"}}));
}

TEST_F(FaultyFileSystem, AReadOnlyFolderAtStartHidesNothingAndIsWrittenOnceItCanBe) {
    Save({{"Credit", "777777"}, {"Bet", "7"}});
    // Save has closed its store, which removed the log and its index. The store now has to read a
    // database for which neither can be made.
    g_faults.readOnlyFolder = true;
    auto store = OpenStore();
    ASSERT_NE(store, nullptr) << "the saved entries can be read: no start from defaults";
    EXPECT_FALSE(store->IsWritable());
    EXPECT_EQ(store->GetString("Credit"), "777777");
    EXPECT_EQ(store->GetString("Bet"), "7");
    EXPECT_TRUE(Logged("cannot write")) << (logs.empty() ? "" : logs[0]);
    store->SetString("Credit", "777000");
    EXPECT_FALSE(store->Commit());
    // Being unable to write is not damage. Moving the file aside here would take the player's
    // entries away.
    EXPECT_TRUE(MovedAside(dir.path()).empty());

    g_faults.readOnlyFolder = false;
    AfterTheRetryPause();
    EXPECT_TRUE(store->Commit());
    store.reset();
    EXPECT_EQ(Saved(), (Map{{"Bet", "7"}, {"Credit", "777000"}}));
}

namespace {

// One spin's worth of settlement entries, different every time.
void WriteSpin(SqliteSettingsStore& store, int spin) {
    // Six values of 64 letters plus the number. Each spin differs from the one before, so every
    // commit has something to write.
    for (const char* key : {"Credit", "WinAll", "PlayCount", "Reel", "FreeLeft", "FreeTotal"})
        store.SetString(key, std::string(64, char('a' + spin % 26)) + std::to_string(spin));
}

}  // namespace

TEST_F(FaultyFileSystem, TheLogStaysSmallEnoughForASmallDisk) {
    // A disk of 600 KiB: less than the log would grow to with SQLite's defaults (4 MiB).
    g_faults.capacity = 600 * 1024;
    auto store = OpenStore();
    ASSERT_NE(store, nullptr);
    int failed = 0;
    // Each commit adds at least one page of 4,096 bytes to the log. Over 1,500 commits that is
    // about 6 MB, ten times the disk, so the log has to be reused all along.
    for (int spin = 0; spin < 1500; ++spin) {
        WriteSpin(*store, spin);
        failed += !store->Commit();
    }
    EXPECT_EQ(failed, 0);
    std::error_code ec;
    // Measured while the store is open, since closing it removes the log. If the file is missing,
    // file_size gives its largest value and the check fails.
    EXPECT_LT(fs::file_size(dir.path() / "prefs.sqlite3-wal", ec), 400u * 1024);
    store.reset();
    // 1499 % 26 is 17, so the last value is 64 times the letter r followed by 1499.
    EXPECT_EQ(Saved().at("PlayCount"), std::string(64, char('a' + 1499 % 26)) + "1499");
}

TEST_F(FaultyFileSystem, AFullDiskIsRecoveredFromByCuttingTheLog) {
    {
        auto store = OpenStore();
        WriteSpin(*store, 0);
        ASSERT_TRUE(store->Commit());
    }
    auto store = OpenStore();
    // Twenty commits give the log some length, so there is something to cut when the disk fills
    // up.
    for (int spin = 1; spin <= 20; ++spin) {
        WriteSpin(*store, spin);
        ASSERT_TRUE(store->Commit());
    }
    // The disk is full now: the log can't grow by another page.
    {
        std::lock_guard<std::mutex> lock(g_sizesMutex);
        // 1,000 bytes are less than one page, so the log can't grow, while writes within the
        // present sizes still go through. The lock is needed because TotalSize takes none.
        g_faults.capacity = TotalSize() + 1000;
    }
    int failed = 0;
    for (int spin = 21; spin < 300; ++spin) {
        WriteSpin(*store, spin);
        failed += !store->Commit();
    }
    // None of the 279 commits may fail: the store has to make room and finish the commit that ran
    // into the full disk, not leave it for the next one.
    EXPECT_EQ(failed, 0);
    store.reset();
    EXPECT_EQ(Saved().at("PlayCount"), std::string(64, char('a' + 299 % 26)) + "299");
}

TEST_F(FaultyFileSystem, AFileThatIsNotTheStoresTableAloneIsMovedAsideWithItsEntries) {
    // These are all sound databases that SQLite opens without complaint, so only a look at the
    // schema tells them from the store's own. In each of them key and value can still be read from
    // prefs.
    const std::pair<const char*, const char*> cases[] = {
        {"a trigger", "CREATE TRIGGER t AFTER INSERT ON prefs BEGIN SELECT RAISE(ABORT, 'no'); END"},
        {"a view", "CREATE VIEW v AS SELECT key FROM prefs"},
        {"an index", "CREATE INDEX i ON prefs (value)"},
        {"another table", "CREATE TABLE other (x)"},
        {"a view in the table's place",
         "CREATE TABLE kept AS SELECT key, value FROM prefs; DROP TABLE prefs;"
         "CREATE VIEW prefs AS SELECT key, value FROM kept"},
        {"another column",
         "CREATE TABLE p2 (key TEXT PRIMARY KEY, value TEXT, extra INT CHECK (extra > 0));"
         "INSERT INTO p2 SELECT key, value, 1 FROM prefs; DROP TABLE prefs; ALTER TABLE p2 RENAME TO prefs"},
    };
    for (const auto& [what, sql] : cases) {
        SCOPED_TRACE(what);
        // Each case gets a folder of its own, so a file moved aside in one isn't counted in the
        // next.
        TempDir here;
        logs.clear();
        auto open = [&] { return SqliteSettingsStore::Open(here.path(), [this](const std::string& l) { logs.push_back(l); }); };
        {
            auto store = open();
            store->SetString("Credit", "777777");
            ASSERT_TRUE(store->Commit());
        }
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((here.path() / "prefs.sqlite3").c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        // Closed before the store opens the file, so the changed schema is complete and no lock is
        // left.
        sqlite3_close(db);

        auto store = open();
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(MovedAside(here.path()).size(), 1u);
        // Differs from an unreadable file, after which the store starts empty: the rows are
        // carried over into the new file.
        EXPECT_EQ(store->GetString("Credit"), "777777") << "the entries that could be read are kept";
        store->SetString("Bet", "5");
        EXPECT_TRUE(store->Commit()) << "commits work on the new file";
        store.reset();
        logs.clear();
        store = open();
        const auto entries = store->Entries();
        // The second opening finds both the rescued entry and the new one, so the rescue reached
        // the disk and not just memory.
        EXPECT_EQ(Map(entries.begin(), entries.end()), (Map{{"Bet", "5"}, {"Credit", "777777"}}));
        EXPECT_EQ(MovedAside(here.path()).size(), 1u);
        // The text after the check is evaluated only if it fails, so logs[0] isn't touched while
        // the log is empty.
        EXPECT_TRUE(logs.empty()) << logs[0];
    }
}

TEST_F(FaultyFileSystem, ASymbolicLinkIsNotFollowed) {
    const fs::path elsewhere = dir.path() / "elsewhere";
    fs::create_directories(elsewhere);
    fs::create_directories(dir.path() / "data");
    // The target doesn't exist, so an opening that follows the link and may create files would
    // make one in the other folder.
    fs::create_symlink(elsewhere / "missing.sqlite3", dir.path() / "data" / "prefs.sqlite3");
    auto store = SqliteSettingsStore::Open(dir.path() / "data", [this](const std::string& l) { logs.push_back(l); });
    ASSERT_NE(store, nullptr);
    EXPECT_FALSE(fs::exists(elsewhere / "missing.sqlite3")) << "the link's target was created";
    EXPECT_TRUE(fs::is_empty(elsewhere));
    EXPECT_EQ(MovedAside(dir.path() / "data").size(), 1u);  // the link itself, moved aside
    // symlink_status looks at the entry itself. A link that leads to a regular file would not
    // pass, so a real file has to stand in its place.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir.path() / "data" / "prefs.sqlite3")));
    store->SetString("Bet", "5");
    EXPECT_TRUE(store->Commit());
}
