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
    Log("settings: the saved game in " + std::string(ITEM) + " is damaged (" + decoded.why + "); " +
        std::to_string(decoded.entries.size()) + " entries could still be read");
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
    return _storage.Set(ITEM, entriesitem::Encode(KIND, changes.entries), why) == ItemStorage::Result::Ok;
}

}  // namespace platform
