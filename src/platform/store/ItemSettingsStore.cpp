#include "platform/store/ItemSettingsStore.h"

namespace platform {


ItemSettingsStore::ItemSettingsStore(ItemStorage& storage, LogFunction log)
    : CachedSettingsStore(std::move(log)), _storage(storage) {
    Load();
}

entriesitem::Decoded ItemSettingsStore::ReadOnly(const ItemStorage& storage) {
    const auto read = storage.Get(ITEM);
    if (read.result != ItemStorage::Result::Ok) return {false, {}, read.why};
    if (!read.text) return {true, {}, ""};
    return entriesitem::Decode(KIND, *read.text);
}

void ItemSettingsStore::Load() {
    const auto read = _storage.Get(ITEM);
    if (read.result != ItemStorage::Result::Ok) {
        _state = State::Unread;
        Log(std::string("settings: the browser's storage can't be read (") + read.why +
            "); playing from empty settings, stored once the storage can be used");
        return;
    }
    if (!read.text) return;  // no saved game yet
    auto decoded = entriesitem::Decode(KIND, *read.text);
    if (decoded.whole) {
        LoadEntries(std::move(decoded.entries));
        return;
    }
    _state = State::DamagedToMove;
    _damage = {true, decoded.why, decoded.entries.size(), decoded.lost, ""};
    Log("settings: the saved game in " + std::string(ITEM) + " is damaged (" + decoded.why + "); " +
        std::to_string(decoded.entries.size()) + " entries could still be read, " + std::to_string(decoded.lost) +
        " could not");
    // What could be read goes into the new item, at the first commit after the move.
    for (const auto& [key, value] : decoded.entries) SetString(key, value);
    std::string why;
    if (!MoveDamagedAside(why)) Log("settings: could not move the damaged save aside yet (" + why + "); it is kept as it is");
}

bool ItemSettingsStore::MoveDamagedAside(std::string& why) {
    if (!MoveItemAside(_storage, ITEM, _movedAsideTo, why)) return false;
    _state = State::Ready;
    Log("settings: the damaged save was moved aside to " + _movedAsideTo);
    return true;
}

bool ItemSettingsStore::ReadAgain(std::string& why) {
    const auto read = _storage.Get(ITEM);
    if (read.result != ItemStorage::Result::Ok) {
        why = read.why;
        return false;
    }
    if (read.text) {
        _state = State::NotOurs;
        Log("settings: the browser's storage can be read again and holds a saved game this run did not start "
            "from; it is left as it is and this run's progress is not stored");
        why = "a saved game this run did not start from";
        return false;
    }
    _state = State::Ready;
    Log("settings: the browser's storage can be used again");
    return true;
}

bool ItemSettingsStore::WriteChanges(const Changes& changes, std::string& why) {
    switch (_state) {
        case State::NotOurs:
            why = "a saved game this run did not start from is kept as it is";
            return false;
        case State::Unread:
            if (!ReadAgain(why)) return false;
            break;
        case State::DamagedToMove:
            if (!MoveDamagedAside(why)) return false;
            break;
        case State::Ready:
            break;
    }
    // The map in memory is the whole table: it replaces the item in one write.
    if (_storage.Set(ITEM, entriesitem::Encode(KIND, changes.entries), why) != ItemStorage::Result::Ok) return false;
    if (_storage.WritesLater()) _inFlight.push_back({CommitsTried(), _storage.WritesAsked()});
    return true;
}

void ItemSettingsStore::BeforeCommit() {
    while (!_inFlight.empty() && _inFlight.front().write <= _storage.WritesCompleted()) {
        if (const auto failed = _storage.LateFailure(_inFlight.front().write)) {
            if (!_lateFailing)
                Log("settings: the saved game could not be stored (" + *failed +
                    "); keeping it in memory and writing it again");
            _lateFailing = true;
            MarkAllPending();
        } else if (_lateFailing) {
            Log("settings: storage writable again; the saved game is stored");
            _lateFailing = false;
        }
        _inFlight.pop_front();
    }
}

SettingsStore::CommitTicket ItemSettingsStore::CommitsDone() const {
    if (!_storage.WritesLater()) return CachedSettingsStore::CommitsDone();
    for (const InFlight& f : _inFlight)
        if (f.write > _storage.WritesCompleted()) return f.commit - 1;
    return CommitsTried();
}

SettingsStore::Damage ItemSettingsStore::FoundDamage() const {
    Damage damage = _damage;
    damage.movedTo = _movedAsideTo;
    return damage;
}

}  // namespace platform
