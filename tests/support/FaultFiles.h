#pragma once
// A failing disk for tests: an SQLite file layer over the default one that counts every open,
// write, sync, truncate and shared-memory map of every database, and can make the Nth of them
// fail with "disk full" or "I/O error" — that call only, that call and every later one (a disk
// that fills up), or a power cut at that call (it and everything after fail, and Restore()
// then puts every database file back as it stood at its last sync). The game's small-file
// writer (engine::ReplaceFile) is counted and failed through the same plan.
//
// Installed once per process as SQLite's default layer; while nothing is armed it only counts.
#include <sqlite3.h>

#include "engine/ReplaceFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace testsupport {

class FaultFiles {
public:
    enum class Fault { DiskFull, IoError };
    enum class Mode { Once, FromThenOn, PowerCut };
    enum class Call { Open, Write, Sync, Truncate, SharedMemory };
    // Their names in a test's parameters.
    friend void PrintTo(Fault fault, std::ostream* os) { *os << (fault == Fault::DiskFull ? "disk full" : "I/O error"); }
    friend void PrintTo(Mode mode, std::ostream* os) {
        *os << (mode == Mode::Once ? "that call only" : mode == Mode::FromThenOn ? "that call and later" : "power cut");
    }

    static FaultFiles& Installed() {
        static FaultFiles* layer = [] {
            auto* f = new FaultFiles();  // lives as long as SQLite may call it
            f->Register();
            engine::SetReplaceFileFault([f](engine::ReplaceStep step, const std::filesystem::path& path) {
                return f->SmallFileFault(step, path);
            });
            return f;
        }();
        return *layer;
    }

    // Counting starts again from 0; the call numbered `failAt` (1-based) fails as `mode`
    // says. failAt 0: nothing fails, calls are only counted.
    // With `only`, calls of other kinds are counted but never fail (a file that opens and
    // reads but can't be written).
    void Arm(long failAt, Fault fault, Mode mode, std::optional<Call> only = std::nullopt) {
        std::lock_guard<std::mutex> lock(_mutex);
        _only = only;
        _calls = 0;
        _opens = 0;
        _failAt = failAt;
        _fault = fault;
        _mode = mode;
        _failed = 0;
        _cut = false;
        _unsynced.clear();
        _byFile.clear();
        _firstFailedFile.clear();
        _firstFailedCall.clear();
    }
    void Disarm() { Arm(0, Fault::DiskFull, Mode::Once); }
    long Calls() const {
        std::lock_guard<std::mutex> lock(_mutex);
        return _calls;
    }
    // Files opened since Arm().
    long Opens() const {
        std::lock_guard<std::mutex> lock(_mutex);
        return _opens;
    }
    // Calls made to fail so far.
    long Failed() const {
        std::lock_guard<std::mutex> lock(_mutex);
        return _failed;
    }
    // The calls counted since Arm(), by the file they went to (see FileOf).
    std::map<std::string, long> CallsByFile() const {
        std::lock_guard<std::mutex> lock(_mutex);
        return _byFile;
    }
    // The file the first failed call went to; empty while none failed.
    std::string FirstFailedFile() const {
        std::lock_guard<std::mutex> lock(_mutex);
        return _firstFailedFile;
    }
    // "sync of prefs.sqlite3-wal": the first failed call, for a test's message.
    std::string FirstFailedCall() const {
        std::lock_guard<std::mutex> lock(_mutex);
        return _firstFailedCall;
    }
    // "/data/prefs.sqlite3-wal" → "prefs.sqlite3": a database with its side files, or a small
    // file with its partial copy, counts as one file. "(temporary)" for files without a name.
    static std::string FileOf(const std::string& path) {
        if (path.empty()) return "(temporary)";
        std::string name = std::filesystem::path(path).filename().string();
        if (const size_t partial = name.find(".partial-"); partial != std::string::npos) name.resize(partial);
        for (const char* side : {"-wal", "-shm", "-journal"}) {
            const std::string suffix = side;
            if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                name.resize(name.size() - suffix.size());
        }
        return name;
    }
    // After a power cut: every database file written since its last sync goes back to what it
    // held at that sync (the writes are undone newest first). Then nothing is armed.
    void Restore() {
        std::map<std::string, std::vector<Undo>> unsynced;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            unsynced.swap(_unsynced);
        }
        for (auto& [path, undos] : unsynced) {
            const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd < 0) continue;  // deleted since: nothing of it to keep
            for (auto it = undos.rbegin(); it != undos.rend(); ++it) {
                if (!it->old.empty() && ::pwrite(fd, it->old.data(), it->old.size(), it->offset) < 0) break;
                if (::ftruncate(fd, it->sizeBefore) != 0) break;
            }
            ::close(fd);
        }
        Disarm();
    }

    // The small-file writer's question before each step: 0 to go on, else the errno that
    // step fails with (ENOSPC or EIO).
    int SmallFileFault(engine::ReplaceStep step, const std::filesystem::path& path) {
        const Call call = step == engine::ReplaceStep::Create ? Call::Open
                          : step == engine::ReplaceStep::Write ? Call::Write
                                                               : Call::Sync;
        return Count(call, path.string()) == SQLITE_OK ? 0 : (_fault == Fault::DiskFull ? ENOSPC : EIO);
    }

private:
    struct Undo {
        sqlite3_int64 offset;
        std::string old;  // the bytes the write covered that existed before it
        sqlite3_int64 sizeBefore;
    };
    struct File {
        sqlite3_file base;
        sqlite3_file* real;
        std::string* path;  // null for files without a name (temporary)
    };

    static FaultFiles& Self() { return Installed(); }

    // Counts one call; the result it must fail with, or SQLITE_OK. `exists`: an open of a
    // file that is there.
    int Count(Call call, const std::string& path, bool exists = false) {
        std::lock_guard<std::mutex> lock(_mutex);
        ++_calls;
        if (call == Call::Open) ++_opens;
        const std::string file = FileOf(path);
        ++_byFile[file];
        bool fail = false;
        if (_failAt > 0) {
            if (_mode == Mode::Once) fail = _calls == _failAt;
            else fail = _calls >= _failAt;
        }
        if (fail && _only && call != *_only) fail = false;
        if (fail && _mode == Mode::PowerCut) _cut = true;
        // A full disk still opens what is there, and one that fills up still makes empty files
        // (a name, no data) as a real one does: only what needs room fails. (A single failed
        // creation stands for a folder that could not grow.)
        if (fail && call == Call::Open && _fault == Fault::DiskFull &&
            (_mode == Mode::FromThenOn || (_mode == Mode::Once && exists)))
            fail = false;
        if (!fail) return SQLITE_OK;
        if (_failed++ == 0) {
            static constexpr const char* NAMES[] = {"open", "write", "sync", "truncate", "shared-memory map"};
            _firstFailedFile = file;
            _firstFailedCall = std::string(NAMES[int(call)]) + " of " +
                               (path.empty() ? file : std::filesystem::path(path).filename().string());
        }
        if (_fault == Fault::DiskFull) return call == Call::SharedMemory ? SQLITE_IOERR_SHMSIZE : SQLITE_FULL;
        switch (call) {
            case Call::Open: return SQLITE_CANTOPEN;
            case Call::Write: return SQLITE_IOERR_WRITE;
            case Call::Sync: return SQLITE_IOERR_FSYNC;
            case Call::Truncate: return SQLITE_IOERR_TRUNCATE;
            case Call::SharedMemory: return SQLITE_IOERR_SHMMAP;
            default: return SQLITE_IOERR;
        }
    }
    bool Tracking() {
        std::lock_guard<std::mutex> lock(_mutex);
        return _failAt > 0 && _mode == Mode::PowerCut;
    }
    void Remember(File* f, sqlite3_int64 offset, sqlite3_int64 length) {
        if (!f->path || !Tracking()) return;
        sqlite3_int64 size = 0;
        if (f->real->pMethods->xFileSize(f->real, &size) != SQLITE_OK) return;
        Undo undo{offset, {}, size};
        if (offset < size) {
            undo.old.resize(size_t(std::min(length, size - offset)));
            f->real->pMethods->xRead(f->real, undo.old.data(), int(undo.old.size()), offset);
        }
        std::lock_guard<std::mutex> lock(_mutex);
        _unsynced[*f->path].push_back(std::move(undo));
    }
    void Synced(File* f) {
        if (!f->path) return;
        std::lock_guard<std::mutex> lock(_mutex);
        _unsynced.erase(*f->path);
    }

    static File* Of(sqlite3_file* file) { return reinterpret_cast<File*>(file); }
    static std::string PathOf(const File* f) { return f->path ? *f->path : std::string(); }

    static int Close(sqlite3_file* file) {
        File* f = Of(file);
        const int rc = f->real->pMethods ? f->real->pMethods->xClose(f->real) : SQLITE_OK;
        delete f->path;
        f->path = nullptr;
        return rc;
    }
    static int Read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
        return Of(file)->real->pMethods->xRead(Of(file)->real, buffer, amount, offset);
    }
    static int Write(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
        File* f = Of(file);
        if (int rc = Self().Count(Call::Write, PathOf(f)); rc != SQLITE_OK) return rc;
        Self().Remember(f, offset, amount);
        return f->real->pMethods->xWrite(f->real, buffer, amount, offset);
    }
    static int Truncate(sqlite3_file* file, sqlite3_int64 size) {
        File* f = Of(file);
        if (int rc = Self().Count(Call::Truncate, PathOf(f)); rc != SQLITE_OK) return rc;
        sqlite3_int64 now = 0;
        if (f->real->pMethods->xFileSize(f->real, &now) == SQLITE_OK && now > size) Self().Remember(f, size, now - size);
        return f->real->pMethods->xTruncate(f->real, size);
    }
    static int Sync(sqlite3_file* file, int flags) {
        File* f = Of(file);
        if (int rc = Self().Count(Call::Sync, PathOf(f)); rc != SQLITE_OK) return rc;
        // What a sync keeps is kept by Restore(); the disk's own sync would only make the
        // tests slow.
        (void)flags;
        Self().Synced(f);
        return SQLITE_OK;
    }
    static int FileSize(sqlite3_file* file, sqlite3_int64* size) {
        return Of(file)->real->pMethods->xFileSize(Of(file)->real, size);
    }
    static int Lock(sqlite3_file* file, int level) { return Of(file)->real->pMethods->xLock(Of(file)->real, level); }
    static int Unlock(sqlite3_file* file, int level) {
        return Of(file)->real->pMethods->xUnlock(Of(file)->real, level);
    }
    static int CheckReservedLock(sqlite3_file* file, int* out) {
        return Of(file)->real->pMethods->xCheckReservedLock(Of(file)->real, out);
    }
    static int FileControl(sqlite3_file* file, int op, void* arg) {
        return Of(file)->real->pMethods->xFileControl(Of(file)->real, op, arg);
    }
    static int SectorSize(sqlite3_file* file) { return Of(file)->real->pMethods->xSectorSize(Of(file)->real); }
    static int DeviceCharacteristics(sqlite3_file* file) {
        return Of(file)->real->pMethods->xDeviceCharacteristics(Of(file)->real);
    }
    static int ShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out) {
        File* f = Of(file);
        if (int rc = Self().Count(Call::SharedMemory, PathOf(f)); rc != SQLITE_OK) {
            *out = nullptr;
            return rc;
        }
        return f->real->pMethods->xShmMap(f->real, region, size, extend, out);
    }
    static int ShmLock(sqlite3_file* file, int offset, int n, int flags) {
        return Of(file)->real->pMethods->xShmLock(Of(file)->real, offset, n, flags);
    }
    static void ShmBarrier(sqlite3_file* file) { Of(file)->real->pMethods->xShmBarrier(Of(file)->real); }
    static int ShmUnmap(sqlite3_file* file, int deleteFlag) {
        return Of(file)->real->pMethods->xShmUnmap(Of(file)->real, deleteFlag);
    }
    static int Fetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
        return Of(file)->real->pMethods->xFetch(Of(file)->real, offset, amount, out);
    }
    static int Unfetch(sqlite3_file* file, sqlite3_int64 offset, void* p) {
        return Of(file)->real->pMethods->xUnfetch(Of(file)->real, offset, p);
    }

    static int OpenFile(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
        File* f = Of(file);
        f->base.pMethods = nullptr;
        f->real = reinterpret_cast<sqlite3_file*>(f + 1);
        f->path = nullptr;
        auto* real = static_cast<sqlite3_vfs*>(vfs->pAppData);
        // (SQLite's own test for "exists" calls an empty file absent.)
        const bool exists = name && ::access(name, F_OK) == 0;
        if (int rc = Self().Count(Call::Open, name ? name : "", exists); rc != SQLITE_OK) return rc;
        const int rc = real->xOpen(real, name, f->real, flags, outFlags);
        if (f->real->pMethods == nullptr) return rc;
        if (name) f->path = new std::string(name);
        f->base.pMethods = &Methods();
        return rc;
    }
    static int Delete(sqlite3_vfs* vfs, const char* name, int syncDir) {
        auto* real = static_cast<sqlite3_vfs*>(vfs->pAppData);
        return real->xDelete(real, name, syncDir);
    }
    static int Access(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
        auto* real = static_cast<sqlite3_vfs*>(vfs->pAppData);
        return real->xAccess(real, name, flags, out);
    }
    static int FullPathname(sqlite3_vfs* vfs, const char* name, int n, char* out) {
        auto* real = static_cast<sqlite3_vfs*>(vfs->pAppData);
        return real->xFullPathname(real, name, n, out);
    }
    static int Randomness(sqlite3_vfs* vfs, int n, char* out) {
        auto* real = static_cast<sqlite3_vfs*>(vfs->pAppData);
        return real->xRandomness(real, n, out);
    }
    static int Sleep(sqlite3_vfs* vfs, int microseconds) {
        auto* real = static_cast<sqlite3_vfs*>(vfs->pAppData);
        return real->xSleep(real, microseconds);
    }
    static int CurrentTime(sqlite3_vfs* vfs, double* out) {
        auto* real = static_cast<sqlite3_vfs*>(vfs->pAppData);
        return real->xCurrentTime(real, out);
    }
    static int LastError(sqlite3_vfs* vfs, int n, char* out) {
        auto* real = static_cast<sqlite3_vfs*>(vfs->pAppData);
        return real->xGetLastError(real, n, out);
    }
    static int CurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out) {
        auto* real = static_cast<sqlite3_vfs*>(vfs->pAppData);
        return real->xCurrentTimeInt64(real, out);
    }

    static const sqlite3_io_methods& Methods() {
        static const sqlite3_io_methods methods = {
            3, Close, Read, Write, Truncate, Sync, FileSize, Lock, Unlock, CheckReservedLock, FileControl,
            SectorSize, DeviceCharacteristics, ShmMap, ShmLock, ShmBarrier, ShmUnmap, Fetch, Unfetch};
        return methods;
    }

    void Register() {
        sqlite3_initialize();
        sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
        std::memset(&_vfs, 0, sizeof _vfs);
        _vfs.iVersion = 2;
        _vfs.szOsFile = int(sizeof(File)) + real->szOsFile;
        _vfs.mxPathname = real->mxPathname;
        _vfs.zName = "faults";
        _vfs.pAppData = real;
        _vfs.xOpen = OpenFile;
        _vfs.xDelete = Delete;
        _vfs.xAccess = Access;
        _vfs.xFullPathname = FullPathname;
        _vfs.xDlOpen = nullptr;
        _vfs.xRandomness = Randomness;
        _vfs.xSleep = Sleep;
        _vfs.xCurrentTime = CurrentTime;
        _vfs.xGetLastError = LastError;
        _vfs.xCurrentTimeInt64 = CurrentTimeInt64;
        sqlite3_vfs_register(&_vfs, 1);
    }

    mutable std::mutex _mutex;
    sqlite3_vfs _vfs{};
    long _calls = 0;
    long _opens = 0;
    long _failAt = 0;
    Fault _fault = Fault::DiskFull;
    Mode _mode = Mode::Once;
    std::optional<Call> _only;
    long _failed = 0;
    bool _cut = false;
    std::map<std::string, std::vector<Undo>> _unsynced;
    std::map<std::string, long> _byFile;
    std::string _firstFailedFile;
    std::string _firstFailedCall;
};

}  // namespace testsupport
