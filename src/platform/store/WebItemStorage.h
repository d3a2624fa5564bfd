#pragma once
// The browser's storage as the game's item storage (browser build only): IndexedDB, where the
// browser has it, else localStorage.
//
// IndexedDB (the database "vortalux", one object store "items", one item a record): every
// item is read once at the start, before the game is made (Open, which answers later), and
// kept in memory; Get and Names read that copy. Every Set or Copy is one transaction with
// "strict" durability; it completes later (WritesCompleted), and only then is it on disk: a
// browser killed at any moment keeps every write whose transaction had completed, which
// localStorage, written to disk seconds after its calls return, does not.
//
// Items that an earlier build kept in localStorage ("vortalux.*") are read at the start and
// moved: written to IndexedDB in one transaction, and removed from localStorage once it has
// completed (where IndexedDB already holds an item, its localStorage copy is the one an
// earlier start moved, and it is removed).
//
// localStorage, where there is no IndexedDB (or it refuses this page): every call is
// synchronous and a Set has reached the browser's storage when it returns, which only a
// browser killed within seconds can lose; the page says so.
//
// A full quota answers Full (with IndexedDB as a late failure of the write); a storage the
// browser refuses answers Unavailable.
#include <map>
#include <string>

#include "platform/store/ItemStorage.h"

namespace platform {

class WebItemStorage final : public ItemStorage {
public:
    enum class OpenState { Pending, IndexedDb, LocalStorage };
    // Starts reading the browser's storage (once; later calls change nothing).
    static void Open();
    // Pending until the storage has been read; then which one the game plays on.
    static OpenState Opened();

    // The storage read by Open; only once Opened() is no longer Pending.
    WebItemStorage();

    Read Get(const std::string& name) const override;
    Result Set(const std::string& name, const std::string& text, std::string& why) override;
    Result Remove(const std::string& name, std::string& why) override;
    std::vector<std::string> Names() const override;

    bool WritesLater() const override { return _indexedDb; }
    uint64_t WritesAsked() const override { return _asked; }
    uint64_t WritesCompleted() const override;
    std::optional<std::string> LateFailure(uint64_t write) const override;

    // Whether any write (also the move from localStorage) is still on its way.
    bool Busy() const;

private:
    // Writes the text, or removes the item without one.
    Result Put(const std::string& name, const std::string* text, std::string& why);

    bool _indexedDb = false;
    std::map<std::string, std::string> _items;  // IndexedDB: every item, as last asked
    uint64_t _asked = 0;
};

}  // namespace platform
