#include "platform/store/ItemSettingsStore.h"

namespace platform {


namespace {

// The kind of a changes item: bound to its base by the base's checksum.
std::string ChangesKind(const std::string& baseChecksum) { return "save-changes-" + baseChecksum; }

// Changes as entries of their own: "+name" with the new content, "-name" for one removed.
entriesitem::Entries ChangesAsEntries(const std::map<std::string, std::optional<std::string>>& since) {
    entriesitem::Entries entries;
    for (const auto& [name, content] : since) entries[(content ? "+" : "-") + name] = content.value_or("");
    return entries;
}

}  // namespace

// What the storage holds of the saved game.
struct ItemSettingsStore::Table {
    ItemStorage::Read read;  // of the base: not Ok when the storage can't be read
    bool found = false;      // there is a saved game
    entriesitem::Decoded decoded;  // the base with its changes applied; whole when both are
    std::string baseChecksum;
    size_t baseSize = 0;
    SinceBase since;          // the changes read
    bool changesItem = false;  // a changes item is there (bound to this base or not)
    std::vector<std::string> damaged;  // the items to move aside
};

ItemSettingsStore::Table ItemSettingsStore::Read(const ItemStorage& storage) {
    Table t;
    t.read = storage.Get(ITEM);
    if (t.read.result != ItemStorage::Result::Ok || !t.read.text) return t;
    t.found = true;
    t.decoded = entriesitem::Decode(KIND, *t.read.text);
    t.baseChecksum = entriesitem::ChecksumField(*t.read.text);
    t.baseSize = t.read.text->size();
    if (!t.decoded.whole) t.damaged.push_back(ITEM);
    const auto changes = storage.Get(CHANGES_ITEM);
    if (changes.result != ItemStorage::Result::Ok || !changes.text) return t;
    t.changesItem = true;
    const std::string kind = ChangesKind(t.baseChecksum);
    if (changes.text->rfind("VORTALUX " + kind + " ", 0) != 0) {
        // Another base's changes (one written before the base was): nothing of ours. Without a
        // header at all, it is a damaged item.
        if (changes.text->rfind("VORTALUX save-changes-", 0) != 0) t.damaged.push_back(CHANGES_ITEM);
        return t;
    }
    const auto read = entriesitem::Decode(kind, *changes.text);
    if (!read.whole) {
        t.damaged.push_back(CHANGES_ITEM);
        if (t.decoded.whole) t.decoded.why = "its changes: " + read.why;
        t.decoded.whole = false;
        t.decoded.lost += read.lost;
    }
    for (const auto& [name, content] : read.entries) {
        if (name.empty() || (name[0] != '+' && name[0] != '-')) continue;
        const std::string key = name.substr(1);
        if (name[0] == '+') {
            t.decoded.entries[key] = content;
            t.since[key] = content;
        } else {
            t.decoded.entries.erase(key);
            t.since[key] = std::nullopt;
        }
    }
    return t;
}

ItemSettingsStore::ItemSettingsStore(ItemStorage& storage, LogFunction log)
    : CachedSettingsStore(std::move(log)), _storage(storage) {
    Load();
}

entriesitem::Decoded ItemSettingsStore::ReadOnly(const ItemStorage& storage) {
    Table t = Read(storage);
    if (t.read.result != ItemStorage::Result::Ok) return {false, {}, t.read.why};
    if (!t.found) return {true, {}, ""};
    return std::move(t.decoded);
}

void ItemSettingsStore::Load() {
    Table t = Read(_storage);
    if (t.read.result != ItemStorage::Result::Ok) {
        _state = State::Unread;
        Log(std::string("settings: the browser's storage can't be read (") + t.read.why +
            "); playing from empty settings, stored once the storage can be used");
        return;
    }
    _changesItem = t.changesItem;
    if (!t.found) return;  // no saved game yet
    if (t.decoded.whole) {
        _baseChecksum = t.baseChecksum;
        _baseSize = t.baseSize;
        _sinceBase = std::move(t.since);
        LoadEntries(std::move(t.decoded.entries));
        return;
    }
    _state = State::DamagedToMove;
    _damagedItems = t.damaged;
    _damage = {true, t.decoded.why, t.decoded.entries.size(), t.decoded.lost, ""};
    Log("settings: the saved game in " + std::string(ITEM) + " is damaged (" + t.decoded.why + "); " +
        std::to_string(t.decoded.entries.size()) + " entries could still be read, " + std::to_string(t.decoded.lost) +
        " could not");
    // What could be read goes into a new base, at the first commit after the move.
    for (const auto& [key, value] : t.decoded.entries) SetString(key, value);
    std::string why;
    if (!MoveDamagedAside(why)) Log("settings: could not move the damaged save aside yet (" + why + "); it is kept as it is");
}

bool ItemSettingsStore::MoveDamagedAside(std::string& why) {
    while (!_damagedItems.empty()) {
        std::string movedTo;
        if (!MoveItemAside(_storage, _damagedItems.front(), movedTo, why)) return false;
        Log("settings: the damaged " + _damagedItems.front() + " was moved aside to " + movedTo);
        if (_movedAsideTo.empty()) _movedAsideTo = movedTo;
        _damagedItems.erase(_damagedItems.begin());
    }
    _state = State::Ready;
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
    // A large table: only what changed since its base, while that stays small.
    if (!changes.clearAll && !_baseChecksum.empty() && _baseSize >= LARGE_TABLE) {
        SinceBase since = _sinceBase;
        for (const std::string& key : changes.keys) {
            auto it = changes.entries.find(key);
            since[key] = it == changes.entries.end() ? std::nullopt : std::optional<std::string>(it->second);
        }
        const std::string text = entriesitem::Encode(ChangesKind(_baseChecksum), ChangesAsEntries(since));
        if (text.size() <= MAX_CHANGES) {
            if (_storage.Set(CHANGES_ITEM, text, why) != ItemStorage::Result::Ok) return false;
            _sinceBase = std::move(since);
            _changesItem = true;
            Written();
            return true;
        }
    }
    return WriteBase(changes.entries, why);
}

bool ItemSettingsStore::WriteBase(const std::map<std::string, std::string>& entries, std::string& why) {
    // The map in memory is the whole table: it replaces the item in one write.
    const std::string text = entriesitem::Encode(KIND, entries);
    if (_storage.Set(ITEM, text, why) != ItemStorage::Result::Ok) return false;
    Written();
    _baseChecksum = entriesitem::ChecksumField(text);
    _baseSize = text.size();
    _sinceBase.clear();
    // Changes of the base before are bound to it: left, they would not be read; removed, they
    // are out of the way.
    std::string ignored;
    if (_changesItem && _storage.Remove(CHANGES_ITEM, ignored) == ItemStorage::Result::Ok) _changesItem = false;
    return true;
}

void ItemSettingsStore::Written() {
    if (_storage.WritesLater()) _inFlight.push_back({CommitsTried(), _storage.WritesAsked()});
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
