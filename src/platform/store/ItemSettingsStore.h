#pragma once
// Stored settings in one storage item (the browser's localStorage, see ItemStorage): the item
// "vortalux.save" holds the whole table, encoded by entriesitem, and every commit replaces it
// in one write — so a commit is stored whole or not at all, and a tab closed or crashed right
// after a frame's commit keeps it. The entries are those of the desktop's store: the game's
// encrypted names and contents, as SecurityPlayerPrefs wrote them.
//
// - A damaged item is moved aside, never erased: copied to "vortalux.save.damaged-<UTC
//   yyyymmddThhmmssZ>[-n]" before anything is written over it; the store starts with the
//   entries that could still be read from it. While the copy can't be made (quota full),
//   nothing is written over the damaged item; every commit tries again.
// - A full quota or a storage the browser refuses is the desktop's read-only case: the game
//   plays on from what was read, the changes stay pending (IsFailing(), logged once) and every
//   commit tries again.
// - When the storage could not be read at the start, the game plays from empty settings; once
//   it can be read, an empty storage gets this run's progress, but a saved game found there is
//   never written over by a run that did not start from it (this run then keeps its progress
//   in memory only, and says so).
// - Where the storage's writes complete after they return (IndexedDB), a commit is done once
//   its write has completed: IsCommitted() says so, for the game to show nothing that is not
//   stored yet. One write of the item is on its way at a time; changes made meanwhile go with
//   the next one. A write that fails on storage (a full quota) counts as a failed commit: its
//   changes are written again and the game says that progress can't be saved.
#include <cstdint>
#include <deque>
#include <string>

#include "platform/store/EntriesItem.h"
#include "platform/store/ItemStorage.h"
#include "platform/store/SettingsStore.h"

namespace platform {

class ItemSettingsStore final : public CachedSettingsStore {
public:
    static constexpr const char* ITEM = "vortalux.save";
    static constexpr const char* KIND = "save";

    // Reads the item now; `storage` must outlive the store.
    ItemSettingsStore(ItemStorage& storage, LogFunction log);

    // False while the store could not read the storage, or has a damaged item to move aside
    // first, or found a saved game it did not start from.
    bool IsWritable() const override { return _state == State::Ready; }

    // The name of the item a damaged save went to ("" when none was moved this run).
    const std::string& MovedAsideTo() const { return _movedAsideTo; }
    Damage FoundDamage() const override;
    bool IsFailing() const override { return CachedSettingsStore::IsFailing() || _lateFailing; }

    // The stored entries without a store: for tools and tests (nothing is written).
    static entriesitem::Decoded ReadOnly(const ItemStorage& storage);

protected:
    bool WriteChanges(const Changes& changes, std::string& why) override;
    void BeforeCommit() override;
    bool ReadyToWrite() const override { return _inFlight.empty(); }
    CommitTicket CommitsDone() const override;

private:
    enum class State { Ready, Unread, DamagedToMove, NotOurs };
    void Load();
    bool MoveDamagedAside(std::string& why);
    bool ReadAgain(std::string& why);

    ItemStorage& _storage;
    State _state = State::Ready;
    std::string _movedAsideTo;
    Damage _damage;
    // The commits whose write of the item has not completed yet, oldest first.
    struct InFlight {
        CommitTicket commit;
        uint64_t write;
    };
    std::deque<InFlight> _inFlight;
    bool _lateFailing = false;  // the last completed write of the item failed on storage
};

}  // namespace platform
