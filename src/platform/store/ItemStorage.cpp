/*
 * Copies a storage item to a free name, and keeps items in memory with failures that can be played
 * through: blocked, full, or a write that fails after it was accepted. An accepted write shows at
 * once in _items, which reads use. _stored follows directly or, where writes complete later, when
 * CompleteWrites takes them from _unwritten. Restarted begins again from _stored alone.
 */
#include "platform/store/ItemStorage.h"

#include "platform/store/AsideName.h"

namespace platform {

namespace {

constexpr const char* kBlocked = "storage blocked";

}  // namespace

ItemStorage::Result ItemStorage::Copy(const std::string& from, const std::string& to, std::string& why) {
    const Read read = Get(from);
    if (read.result != Result::Ok) {
        why = read.why;
        return read.result;
    }
    if (!read.text) {
        why = "no item " + from;
        return Result::Unavailable;
    }
    return Set(to, *read.text, why);
}

// Only copies: the item itself stays for the caller to write over. movedTo is set on success
// alone.
bool MoveItemAside(ItemStorage& storage, const std::string& item, std::string& movedTo, std::string& why) {
    // An unreadable storage: every name counts as taken, and nothing is copied.
    bool unreadable = false;
    const std::string name = AsideName(item, "damaged", [&](const std::string& candidate) {
        const auto read = storage.Get(candidate);
        if (read.result != ItemStorage::Result::Ok) {
            why = read.why;
            unreadable = true;
        }
        return unreadable || read.text.has_value();
    });
    // Tested before the empty name, so that why keeps the storage's own reason.
    if (unreadable) return false;
    if (name.empty()) {
        why = "no free name beside it";
        return false;
    }
    if (storage.Copy(item, name, why) != ItemStorage::Result::Ok) return false;
    movedTo = name;
    return true;
}

size_t MemoryItemStorage::Used() const {
    size_t used = 0;
    for (const auto& [name, text] : _items) used += name.size() + text.size();
    return used;
}

ItemStorage::Read MemoryItemStorage::Get(const std::string& name) const {
    Read read;
    if (_blocked) {
        read.result = Result::Unavailable;
        read.why = kBlocked;
        return read;
    }
    auto it = _items.find(name);
    if (it != _items.end()) read.text = it->second;
    return read;
}

ItemStorage::Result MemoryItemStorage::Set(const std::string& name, const std::string& text, std::string& why) {
    return Write(name, text, why);
}

ItemStorage::Result MemoryItemStorage::Remove(const std::string& name, std::string& why) {
    return Write(name, std::nullopt, why);
}

ItemStorage::Result MemoryItemStorage::Write(const std::string& name, std::optional<std::string> text, std::string& why) {
    if (_blocked) {
        why = kBlocked;
        return Result::Unavailable;
    }
    auto it = _items.find(name);
    const size_t old = it == _items.end() ? 0 : name.size() + it->second.size();
    // The item's old size is taken off first: with a quota of 20 and 18 used, 10 of them by this
    // item, a name of 2 and a text of 10 come to 18 - 10 + 2 + 10 = 20 and fit. A quota of 0 sets
    // no limit, and a removal is not measured.
    if (text && _quota != 0 && Used() - old + name.size() + text->size() > _quota) {
        why = "quota exceeded";
        return Result::Full;
    }
    if (text) _items[name] = *text;
    else _items.erase(name);
    ++_writes;
    ++_asked;
    if (_later) {
        _unwritten.push_back({_asked, name, std::move(text)});
    } else if (text) {
        _stored[name] = *text;
    } else {
        _stored.erase(name);
    }
    return Result::Ok;
}

// A count of 0, or one too large, completes all that wait, oldest first. A failed write leaves
// _stored as it was, while _items still shows the new text.
void MemoryItemStorage::CompleteWrites(size_t count, Result result) {
    if (count == 0 || count > _unwritten.size()) count = _unwritten.size();
    for (size_t i = 0; i < count; ++i) {
        Unwritten& w = _unwritten[i];
        if (result == Result::Ok) {
            if (w.text) _stored[w.name] = std::move(*w.text);
            else _stored.erase(w.name);
        } else {
            _lateFailures[w.write] = result == Result::Full ? "quota exceeded" : kBlocked;
        }
    }
    _unwritten.erase(_unwritten.begin(), _unwritten.begin() + long(count));
}

// A write that has not completed yet gives nullopt too, so that answer alone does not mean it is
// stored.
std::optional<std::string> MemoryItemStorage::LateFailure(uint64_t write) const {
    auto it = _lateFailures.find(write);
    if (it == _lateFailures.end()) return std::nullopt;
    return it->second;
}

// Writes still waiting or failed late are not carried over; the quota is.
MemoryItemStorage MemoryItemStorage::Restarted() const {
    MemoryItemStorage restarted(_quota);
    restarted._items = _stored;
    restarted._stored = _stored;
    return restarted;
}


std::vector<std::string> MemoryItemStorage::Names() const {
    std::vector<std::string> names;
    if (_blocked) return names;
    for (const auto& [name, text] : _items) names.push_back(name);
    return names;
}

}  // namespace platform
