#pragma once
// Stored settings: a persistent map from string keys to string values.
//
// Writes change the map at once (reads see them immediately) and reach storage at the next
// Commit(), all of them in one transaction: the game's loop commits at the end of every frame
// and at exit, so everything written during one frame is stored whole or not at all. A commit
// that fails keeps every change pending in memory and is tried again by the next Commit();
// nothing is lost once storage can be written again. Main thread only; nothing here throws.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace platform {

class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    virtual void SetString(const std::string& key, const std::string& value) = 0;
    // "" when there is no entry.
    virtual std::string GetString(const std::string& key) const = 0;
    virtual bool HasKey(const std::string& key) const = 0;
    virtual void DeleteKey(const std::string& key) = 0;
    // Removes every entry, including those this program never wrote.
    virtual void DeleteAll() = 0;
    // Writes the pending changes to storage now (Commit(), without waiting for a write still on
    // its way where writes complete later).
    virtual void Save() = 0;
    // Writes all changes since the last successful commit in one transaction. True when they
    // are stored (and at once when nothing is pending); false keeps them pending.
    virtual bool Commit() = 0;
    // Every entry, raw name and raw content, sorted by name.
    virtual std::vector<std::pair<std::string, std::string>> Entries() const = 0;

    // A store whose commits reach storage after Commit() returns (the browser's) says here when
    // they have: PendingCommit() is the commit that holds every change made so far, and
    // IsCommitted() tells whether it is done: on storage, or failed (the store then keeps the
    // changes, tries again and says so). A store that writes as it commits has done every
    // commit before the next frame: it answers true at once.
    using CommitTicket = uint64_t;
    virtual CommitTicket PendingCommit() const { return 0; }
    virtual bool IsCommitted(CommitTicket) const { return true; }

    // A damaged saved game found when the store opened its storage: copied aside whole, and
    // the entries that could still be read played on.
    struct Damage {
        bool found = false;
        std::string why;      // what was wrong with it
        size_t kept = 0;      // entries read from it
        size_t lost = 0;      // entries its header counts, or lines, that could not be read
        std::string movedTo;  // where the damaged copy is kept ("" while it could not be moved yet)
    };
    virtual Damage FoundDamage() const { return {}; }
};

// The part common to stores that keep their whole content in memory: the current map, loaded
// once, plus the keys changed since the last successful commit. A derived store supplies
// WriteChanges(), which must write all of the changes or none of them.
class CachedSettingsStore : public SettingsStore {
public:
    using LogFunction = std::function<void(const std::string&)>;

    void SetString(const std::string& key, const std::string& value) override {
        Guard([&] {
            _entries[key] = value;
            _dirty.insert(key);
        });
    }
    std::string GetString(const std::string& key) const override {
        std::string value;
        Guard([&] {
            auto it = _entries.find(key);
            if (it != _entries.end()) value = it->second;
        });
        return value;
    }
    bool HasKey(const std::string& key) const override { return _entries.count(key) != 0; }
    void DeleteKey(const std::string& key) override {
        Guard([&] {
            if (_entries.erase(key) != 0) _dirty.insert(key);
        });
    }
    void DeleteAll() override {
        _entries.clear();
        _dirty.clear();
        _clearAll = true;
    }
    // At once, also while an earlier write is still on its way (the app leaving the screen).
    void Save() override {
        _now = true;
        Commit();
        _now = false;
    }
    bool Commit() override {
        BeforeCommit();
        if (!HasPendingChanges()) return true;
        if (!_now && !ReadyToWrite()) return false;  // a write still on its way: these go with a later one
        ++_attempts;
        bool written = false;
        std::string why;
        Guard([&] { written = WriteChanges(Changes{_clearAll, _dirty, _entries}, why); });
        if (!written) {
            // Once per run of failures, not once per frame.
            if (!_failing)
                Log("settings: could not store " + std::to_string(PendingChangeCount()) +
                    " change(s) (" + (why.empty() ? std::string("unknown error") : why) +
                    "); keeping them in memory and trying again at the next commit");
            _failing = true;
            return false;
        }
        if (_failing)
            Log("settings: storage writable again; " + std::to_string(PendingChangeCount()) +
                " pending change(s) stored");
        _failing = false;
        _clearAll = false;
        _dirty.clear();
        return true;
    }
    std::vector<std::pair<std::string, std::string>> Entries() const override {
        std::vector<std::pair<std::string, std::string>> out;
        Guard([&] { out.assign(_entries.begin(), _entries.end()); });
        return out;
    }

    // Commits are counted as they are tried with something to write, stored or not.
    CommitTicket PendingCommit() const override { return _attempts + (HasPendingChanges() ? 1 : 0); }
    bool IsCommitted(CommitTicket ticket) const override { return ticket <= CommitsDone(); }

    bool HasPendingChanges() const { return _clearAll || !_dirty.empty(); }
    // Keys written or deleted since the last successful commit (a pending DeleteAll counts 1).
    size_t PendingChangeCount() const { return _dirty.size() + (_clearAll ? 1 : 0); }
    // True from a failed commit until the next successful one.
    virtual bool IsFailing() const { return _failing; }
    // False while the store can't write its storage at all (read-only, full, refused): the
    // game plays from what was read and the store keeps trying.
    virtual bool IsWritable() const { return true; }

protected:
    explicit CachedSettingsStore(LogFunction log = {}) : _log(std::move(log)) {}

    struct Changes {
        bool clearAll;                                // remove every stored entry first
        const std::set<std::string>& keys;            // then these keys, in this order:
        const std::map<std::string, std::string>& entries;  // stored if here, removed if not
    };
    // Writes `changes` in one transaction; on failure writes nothing, returns false and may
    // say why.
    virtual bool WriteChanges(const Changes& changes, std::string& why) = 0;

    // For stores whose writes complete later. BeforeCommit runs first in every Commit();
    // while ReadyToWrite() is false, pending changes wait (quietly) for a later commit;
    // CommitsDone() is how many of the tried commits are done (every one, for a store that
    // writes as it commits).
    virtual void BeforeCommit() {}
    virtual bool ReadyToWrite() const { return true; }
    virtual CommitTicket CommitsDone() const { return ~CommitTicket(0); }
    CommitTicket CommitsTried() const { return _attempts; }
    // Everything in memory is to be written again (a write that failed after it returned).
    void MarkAllPending() {
        Guard([&] {
            _clearAll = true;
            for (const auto& [key, value] : _entries) _dirty.insert(key);
        });
    }

    // The stored content, read when the store is opened.
    void LoadEntries(std::map<std::string, std::string> entries) {
        _entries = std::move(entries);
        _dirty.clear();
        _clearAll = false;
    }

    void Log(const std::string& line) const {
        try {
            if (_log) _log(line);
        } catch (...) {
        }
    }

private:
    // Only running out of memory can throw in here; the game goes on without the change.
    template <class F>
    void Guard(F&& f) const {
        try {
            f();
        } catch (...) {
            Log("settings: out of memory");
        }
    }

    LogFunction _log;
    std::map<std::string, std::string> _entries;
    std::set<std::string> _dirty;
    bool _clearAll = false;
    bool _failing = false;
    bool _now = false;
    CommitTicket _attempts = 0;
};

// A store that lives in memory: for tests and headless tools. It keeps a "stored" copy that
// only successful commits change (what a restart would find), and can be told to fail its
// commits, as a full disk or a locked database would.
class MemorySettingsStore final : public CachedSettingsStore {
public:
    explicit MemorySettingsStore(LogFunction log = {}) : CachedSettingsStore(std::move(log)) {}
    // Starts as a restart with `stored` on storage would.
    MemorySettingsStore(std::vector<std::pair<std::string, std::string>> stored, LogFunction log)
        : CachedSettingsStore(std::move(log)), _stored(stored.begin(), stored.end()) {
        LoadEntries(_stored);
    }

    // While set, every commit that has something to write fails and writes nothing.
    void SetCommitFails(bool fails) { _commitFails = fails; }
    // What storage holds: the state as of the last successful commit.
    std::vector<std::pair<std::string, std::string>> StoredEntries() const {
        return {_stored.begin(), _stored.end()};
    }
    // Number of successful commits that wrote something (= transactions).
    int TransactionCount() const { return _transactions; }

protected:
    bool WriteChanges(const Changes& changes, std::string& why) override {
        if (_commitFails) {
            why = "simulated storage failure";
            return false;
        }
        std::map<std::string, std::string> next = changes.clearAll
                                                      ? std::map<std::string, std::string>()
                                                      : _stored;
        for (const std::string& key : changes.keys) {
            auto it = changes.entries.find(key);
            if (it != changes.entries.end())
                next[key] = it->second;
            else
                next.erase(key);
        }
        _stored = std::move(next);
        ++_transactions;
        return true;
    }

private:
    std::map<std::string, std::string> _stored;
    bool _commitFails = false;
    int _transactions = 0;
};

}  // namespace platform
