#pragma once
// Named text items, as a browser keeps them (localStorage): each item is written whole or not
// at all, a write can be refused because the quota is full, and the storage as a whole can be
// out of reach (blocked by the browser's settings). The browser's form is WebItemStorage;
// MemoryItemStorage stands in for it natively, with a quota and a switch that blocks it.
//
// Texts are passed as UTF-8; the game's own items hold printable ASCII only, so that what is
// read back is byte for byte what was written.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class ItemStorage {
public:
    enum class Result { Ok, Full, Unavailable };
    struct Read {
        Result result = Result::Ok;
        std::optional<std::string> text;  // nullopt: no such item (or not readable)
        std::string why;                  // when result is not Ok
    };

    virtual ~ItemStorage() = default;
    virtual Read Get(const std::string& name) const = 0;
    // Replaces the item's text; on failure the item keeps its old text.
    virtual Result Set(const std::string& name, const std::string& text, std::string& why) = 0;
    // Copies the item `from` to `to` exactly as stored (whatever it holds); `from` stays.
    virtual Result Copy(const std::string& from, const std::string& to, std::string& why);
    // Removes the item (Ok when there is none).
    virtual Result Remove(const std::string& name, std::string& why) = 0;
    // Every item's name, sorted.
    virtual std::vector<std::string> Names() const = 0;

    // Storage whose writes complete after they return (the browser's IndexedDB): every Set or
    // Copy that returns Ok is one write, numbered from 1 in the order asked, and Get already
    // reads what it wrote. A write is complete once it is on storage or has failed there;
    // writes complete in the order asked. Storage that writes as it is asked (the default)
    // has completed every write when the call returns.
    virtual bool WritesLater() const { return false; }
    virtual uint64_t WritesAsked() const { return 0; }
    virtual uint64_t WritesCompleted() const { return WritesAsked(); }
    // Why a completed write failed on storage after it returned Ok (storage kept what it
    // held); nullopt when it was stored or is not complete yet. The latest failures are kept.
    virtual std::optional<std::string> LateFailure(uint64_t /*write*/) const { return std::nullopt; }
};

// Copies a damaged item to "<item>.damaged-<UTC yyyymmddThhmmssZ>[-n]", a name that holds
// nothing yet, so that it can be written over; the damaged item itself stays as it is.
// False (and why) when no copy could be made: the item must then be left alone.
bool MoveItemAside(ItemStorage& storage, const std::string& item, std::string& movedTo, std::string& why);

// Items in memory: what a browser's storage would hold, for native tests and tools.
class MemoryItemStorage final : public ItemStorage {
public:
    // quota: the most characters (names and texts together) the storage holds; 0 = no limit.
    explicit MemoryItemStorage(size_t quota = 0) : _quota(quota) {}

    // While blocked, every call fails as a browser that refuses its storage does.
    void SetBlocked(bool blocked) { _blocked = blocked; }
    void SetQuota(size_t quota) { _quota = quota; }
    // How many writes (Set and Copy) were stored.
    int WriteCount() const { return _writes; }

    // From here on writes complete only when told to, as the browser's IndexedDB completes
    // them after they return.
    void SetWritesLater(bool later) { _later = later; }
    // Completes the oldest `count` writes not completed yet (all of them when count is 0):
    // stored, or with a result other than Ok failed on storage as a full quota fails there.
    void CompleteWrites(size_t count = 0, Result result = Result::Ok);
    // What a browser killed now would find on restart: the completed writes only.
    std::map<std::string, std::string> Stored() const { return _stored; }
    // Storage as a restart finds it: the completed writes, every write completing as it returns.
    MemoryItemStorage Restarted() const;

    Read Get(const std::string& name) const override;
    Result Set(const std::string& name, const std::string& text, std::string& why) override;
    Result Remove(const std::string& name, std::string& why) override;
    std::vector<std::string> Names() const override;

    bool WritesLater() const override { return _later; }
    uint64_t WritesAsked() const override { return _asked; }
    uint64_t WritesCompleted() const override { return _asked - _unwritten.size(); }
    std::optional<std::string> LateFailure(uint64_t write) const override;

private:
    size_t Used() const;
    struct Unwritten {
        uint64_t write;
        std::string name;
        std::optional<std::string> text;  // none: removed
    };
    Result Write(const std::string& name, std::optional<std::string> text, std::string& why);
    std::map<std::string, std::string> _items;   // what the game reads
    std::map<std::string, std::string> _stored;  // what storage holds (= _items unless writes complete later)
    std::vector<Unwritten> _unwritten;            // oldest first
    std::map<uint64_t, std::string> _lateFailures;
    size_t _quota;
    bool _blocked = false;
    bool _later = false;
    int _writes = 0;
    uint64_t _asked = 0;
};

}  // namespace platform
