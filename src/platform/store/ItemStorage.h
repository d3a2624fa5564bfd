#pragma once
// Named text items, as a browser keeps them (localStorage): each item is written whole or not
// at all, a write can be refused because the quota is full, and the storage as a whole can be
// out of reach (blocked by the browser's settings). The browser's form is WebItemStorage;
// MemoryItemStorage stands in for it natively, with a quota and a switch that blocks it.
//
// Texts are passed as UTF-8; the game's own items hold printable ASCII only, so that what is
// read back is byte for byte what was written.
#include <cstddef>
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
    virtual Result Copy(const std::string& from, const std::string& to, std::string& why) = 0;
    // Every item's name, sorted.
    virtual std::vector<std::string> Names() const = 0;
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

    Read Get(const std::string& name) const override;
    Result Set(const std::string& name, const std::string& text, std::string& why) override;
    Result Copy(const std::string& from, const std::string& to, std::string& why) override;
    std::vector<std::string> Names() const override;

private:
    size_t Used() const;
    std::map<std::string, std::string> _items;
    size_t _quota;
    bool _blocked = false;
    int _writes = 0;
};

}  // namespace platform
