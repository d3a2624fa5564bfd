#pragma once
// Stored settings in the browser's storage (see ItemStorage): the item "vortalux.save" holds
// the whole table, encoded by entriesitem, and a commit replaces it in one write — so a commit
// is stored whole or not at all. The entries are those of the desktop's store: the game's
// encrypted names and contents, as SecurityPlayerPrefs wrote them.
//
// - A table larger than LARGE_TABLE characters is kept as that item (its base) and a second
//   one, "vortalux.save.changes", holding every change since the base was written, bound to it
//   by the base's checksum: a commit then writes only the changes, and a new base once they
//   pass MAX_CHANGES. Changes bound to another base (an older one) are not read.
// - A damaged item is moved aside, never erased: copied to "<item>.damaged-<UTC
//   yyyymmddThhmmssZ>[-n]" before anything is written over it; the store starts with the
//   entries that could still be read from it (FoundDamage says so). While the copy can't be
//   made (quota full), nothing is written over the damaged item; every commit tries again.
// - A full quota or a storage the browser refuses is the desktop's read-only case: the game
//   plays on from what was read, the changes stay pending (IsFailing(), logged once) and every
//   commit tries again.
// - When the storage could not be read at the start, the game plays from empty settings; once
//   it can be read, an empty storage gets this run's progress, but a saved game found there is
//   never written over by a run that did not start from it (this run then keeps its progress
//   in memory only, and says so).
// - Where the storage's writes complete after they return (IndexedDB), a commit is done once
//   its write has completed: IsCommitted() says so, for the game to show nothing that is not
//   stored yet. One write of the save is on its way at a time; changes made meanwhile go with
//   the next one. A write that fails on storage (a full quota) counts as a failed commit: its
//   changes are written again and the game says that progress can't be saved.
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/store/EntriesItem.h"
#include "platform/store/ItemStorage.h"
#include "platform/store/SettingsStore.h"

namespace platform {

class ItemSettingsStore final : public CachedSettingsStore {
public:
    static constexpr const char* ITEM = "vortalux.save";
    static constexpr const char* KIND = "save";
    static constexpr const char* CHANGES_ITEM = "vortalux.save.changes";
    static constexpr size_t LARGE_TABLE = 64 * 1024;
    static constexpr size_t MAX_CHANGES = 16 * 1024;

    // Reads the storage now; `storage` must outlive the store.
    ItemSettingsStore(ItemStorage& storage, LogFunction log);

    // False while the store could not read the storage, or has a damaged item to move aside
    // first, or found a saved game it did not start from.
    bool IsWritable() const override { return _state == State::Ready; }

    // The name of the item a damaged save went to ("" when none was moved this run).
    const std::string& MovedAsideTo() const { return _movedAsideTo; }
    Damage FoundDamage() const override;
    bool IsFailing() const override { return CachedSettingsStore::IsFailing() || _lateFailing; }

    // The stored entries without a store: for tools and tests (nothing is written). Whole when
    // the base and the changes bound to it are.
    static entriesitem::Decoded ReadOnly(const ItemStorage& storage);

protected:
    bool WriteChanges(const Changes& changes, std::string& why) override;
    void BeforeCommit() override;
    bool ReadyToWrite() const override { return _inFlight.empty(); }
    CommitTicket CommitsDone() const override;

private:
    enum class State { Ready, Unread, DamagedToMove, NotOurs };
    // Every change since the base: the new content, or none for an entry removed.
    using SinceBase = std::map<std::string, std::optional<std::string>>;
    struct Table;
    static Table Read(const ItemStorage& storage);

    void Load();
    bool MoveDamagedAside(std::string& why);
    bool ReadAgain(std::string& why);
    bool WriteBase(const std::map<std::string, std::string>& entries, std::string& why);
    void Written();

    ItemStorage& _storage;
    State _state = State::Ready;
    std::vector<std::string> _damagedItems;  // to move aside before anything is written
    std::string _movedAsideTo;
    Damage _damage;
    std::string _baseChecksum;   // of the base on storage; "" when there is none (or it is damaged)
    size_t _baseSize = 0;
    SinceBase _sinceBase;
    bool _changesItem = false;   // a changes item may be on storage
    // The commits whose write has not completed yet, oldest first.
    struct InFlight {
        CommitTicket commit;
        uint64_t write;
    };
    std::deque<InFlight> _inFlight;
    bool _lateFailing = false;  // the last completed write of the save failed on storage
};

}  // namespace platform
