#pragma once
// A few settings kept whole in one small place as "key=value" lines: a file of the data
// folder on the desktop (InFile), one item of the browser's storage (InItem). The text is read
// whole and written whole: a reader finds the old text or the new one. What is kept there but
// is not settings of the owner's keys (a line of another key or value, a file that is no
// small regular file, an item the storage would not give) is put aside before it is first
// written over, never replaced without a copy: the file is moved, the item copied, to
// "<name>.damaged-<UTC yyyymmddThhmmssZ>[-n]" beside it.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {

class ItemStorage;

class SmallSettings {
public:
    // A key and the values it may take.
    struct Key {
        std::string name;
        std::vector<std::string> values;
    };
    using Values = std::map<std::string, std::string>;

    struct Loaded {
        Values values;  // of the lines that are settings of the keys; of two lines of a key, the later
        std::vector<std::pair<int, std::string>> otherLines;  // the number and text of every other line but empty ones
        std::string unread;  // why what is kept there could not be read; empty when it was, or nothing is kept
    };
    struct Saved {
        bool kept = false;
        std::string why;       // when not kept
        std::string putAside;  // where what was there went before it was written over, when it was
    };

    // The file at `file`; its folder is made when it is first written.
    static std::unique_ptr<SmallSettings> InFile(std::filesystem::path file, std::vector<Key> keys);
    // The item `item` of `storage`, which must outlive the settings.
    static std::unique_ptr<SmallSettings> InItem(ItemStorage& storage, std::string item, std::vector<Key> keys);
    virtual ~SmallSettings() = default;

    // Reads what is kept now.
    Loaded Load();
    // Keeps these values, as lines in the keys' order (a key without a value left out), unless
    // they are what is kept already.
    Saved Save(const Values& values);

    // For log lines: the file's or the item's name, and where it is (the file's path).
    virtual std::string Name() const = 0;
    virtual std::string Where() const = 0;
    // Every line a setting may be: "key=value, key=other, ...".
    std::string KnownLines() const;

protected:
    explicit SmallSettings(std::vector<Key> keys) : _keys(std::move(keys)) {}

    struct Read {
        enum class Status { Text, Nothing, Unread } status = Status::Nothing;
        std::string text;  // for Text
        std::string why;   // for Unread
    };
    virtual Read ReadText() const = 0;
    virtual bool WriteText(const std::string& text, std::string& why) = 0;
    // Puts whatever is kept there aside whole; true with an empty movedTo when nothing is.
    virtual bool PutAside(std::string& movedTo, std::string& why) = 0;

private:
    bool IsSetting(const std::string& key, const std::string& value) const;

    std::vector<Key> _keys;
    std::string _kept;      // the text kept there, as read or last written ("" for nothing)
    bool _foreign = false;  // what is kept there is not ours: put aside before it is written over
};

}  // namespace platform
