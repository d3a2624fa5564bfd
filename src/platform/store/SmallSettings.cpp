/*
 * Keeps a handful of key=value settings as one text in either of two places, a file or an item of
 * the browser's storage. SmallSettings does the parsing, the comparing and the ordering of steps,
 * and reaches the place through ReadText, WriteText and PutAside, which the two classes here
 * supply. Load has to come before Save: it records the text it found in _kept, and in _foreign
 * whether anything but settings is there. Save goes by both, to skip a needless write or to move
 * the old content away first. If that move fails, nothing is written.
 */
#include "platform/store/SmallSettings.h"

#include <sstream>
#include <system_error>

#include "engine/ReplaceFile.h"
#include "engine/SmallFileReader.h"
#include "platform/store/AsideName.h"
#include "platform/store/ItemStorage.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

constexpr const char* ASIDE_TAG = "damaged";

// The desktop's form: a small file, replaced whole.
class SettingsFile final : public SmallSettings {
public:
    SettingsFile(fs::path file, std::vector<Key> keys) : SmallSettings(std::move(keys)), _file(std::move(file)) {}
    std::string Name() const override { return _file.filename().string(); }
    std::string Where() const override { return _file.string(); }

protected:
    Read ReadText() const override {
        const engine::SmallFile file = engine::ReadSmallFile(_file, engine::SETTINGS_FILE_LIMIT, engine::Links::Refuse);
        if (file.ok()) return {Read::Status::Text, file.bytes, ""};
        if (!file.refused()) return {};
        return {Read::Status::Unread, "", file.why};
    }
    bool WriteText(const std::string& text, std::string& why) override {
        std::error_code ec;
        // The error code is taken so that a failure here does not throw; the result returned is
        // that of ReplaceFile alone.
        fs::create_directories(_file.parent_path(), ec);
        return engine::ReplaceFile(_file, text, why);
    }
    // Moved, not copied: what can't be read as a small file (a folder, a FIFO, a huge file)
    // can't be copied either, and a move keeps anything whole.
    bool PutAside(std::string& movedTo, std::string& why) override {
        movedTo.clear();
        // Nothing at the path is a success with movedTo left empty, so Save goes on to write.
        if (!PathTaken(_file)) return true;
        std::string failure;
        const std::string aside = AsideName(_file.string(), ASIDE_TAG, [](const std::string& name, std::string& lookWhy) {
            return StateOfPath(name, lookWhy);
        }, failure);
        if (aside.empty()) {
            why = "no free name beside " + _file.string() + " to move it to: " + failure;
            return false;
        }
        // A failed move is returned at once, with no second name tried. _foreign stays set then,
        // so the next Save starts again from the search for a name.
        if (const int error = RenameNoReplace(_file, aside); error != 0) {
            why = "could not move " + _file.string() + " aside: " + std::error_code(error, std::generic_category()).message();
            return false;
        }
        movedTo = aside;
        return true;
    }

private:
    fs::path _file;
};

// The browser's form: one storage item.
class SettingsItem final : public SmallSettings {
public:
    SettingsItem(ItemStorage& storage, std::string item, std::vector<Key> keys)
        : SmallSettings(std::move(keys)), _storage(storage), _item(std::move(item)) {}
    std::string Name() const override { return _item; }
    std::string Where() const override { return _item; }

protected:
    Read ReadText() const override {
        const ItemStorage::Read read = _storage.Get(_item);
        // Unread sets _foreign in Load, and PutAside reads the storage again before anything is
        // written, so a storage that still fails gets no write.
        if (read.result != ItemStorage::Result::Ok) return {Read::Status::Unread, "", "the browser's storage can't be read (" + read.why + ")"};
        // A missing item gives Nothing and an empty one gives Text with no characters; Load treats
        // the two alike.
        if (!read.text) return {};
        return {Read::Status::Text, *read.text, ""};
    }
    bool WriteText(const std::string& text, std::string& why) override {
        return _storage.Set(_item, text, why) == ItemStorage::Result::Ok;
    }
    bool PutAside(std::string& movedTo, std::string& why) override {
        movedTo.clear();
        const ItemStorage::Read read = _storage.Get(_item);
        if (read.result != ItemStorage::Result::Ok) {
            why = "the browser's storage can't be read (" + read.why + ")";
            return false;
        }
        return !read.text || MoveItemAside(_storage, _item, movedTo, why);
    }

private:
    ItemStorage& _storage;
    std::string _item;
};

}  // namespace

std::unique_ptr<SmallSettings> SmallSettings::InFile(fs::path file, std::vector<Key> keys) {
    return std::make_unique<SettingsFile>(std::move(file), std::move(keys));
}

std::unique_ptr<SmallSettings> SmallSettings::InItem(ItemStorage& storage, std::string item, std::vector<Key> keys) {
    return std::make_unique<SettingsItem>(storage, std::move(item), std::move(keys));
}

bool SmallSettings::IsSetting(const std::string& key, const std::string& value) const {
    // Both parts must match exactly, with no trimming or folding of case: for a key "a" that may
    // be "0" or "1", "a=1" is a setting, but "a= 1" and "A=1" are not.
    for (const Key& k : _keys)
        if (k.name == key)
            for (const std::string& v : k.values)
                if (v == value) return true;
    return false;
}

std::string SmallSettings::KnownLines() const {
    std::string lines;
    // Keys a (0, 1) and b (x) give "a=0, a=1, b=x".
    for (const Key& key : _keys)
        for (const std::string& value : key.values) lines += (lines.empty() ? "" : ", ") + key.name + "=" + value;
    return lines;
}

SmallSettings::Loaded SmallSettings::Load() {
    Loaded loaded;
    const Read read = ReadText();
    _kept = read.text;
    _foreign = read.status == Read::Status::Unread;
    loaded.unread = read.why;
    std::istringstream in(read.text);
    std::string line;
    // Empty lines are skipped but still counted, so the numbers in otherLines fit the text: of the
    // lines "a=1", "" and "zz", the last is number 3.
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty()) continue;
        // The first '=' splits the line, so a value may hold more of them: "a=b=c" is key "a" with
        // value "b=c".
        const size_t eq = line.find('=');
        if (eq != std::string::npos && IsSetting(line.substr(0, eq), line.substr(eq + 1))) {
            loaded.values[line.substr(0, eq)] = line.substr(eq + 1);
        } else {
            loaded.otherLines.emplace_back(number, line);
            _foreign = true;
        }
    }
    return loaded;
}

// Values are written as given, not checked against the keys' lists: one outside its list comes
// back from the next Load in otherLines and marks the text as foreign. Entries for unknown keys
// are dropped.
SmallSettings::Saved SmallSettings::Save(const Values& values) {
    std::string text;
    for (const Key& key : _keys)
        if (auto it = values.find(key.name); it != values.end()) text += key.name + "=" + it->second + "\n";
    Saved saved;
    // With no values and nothing kept, both texts are empty, so this succeeds without creating
    // anything.
    if (!_foreign && text == _kept) {  // kept already: most answers change nothing
        saved.kept = true;
        return saved;
    }
    if (_foreign) {
        if (!PutAside(saved.putAside, saved.why)) return saved;
        // Both are reset before the write: if it fails, the next Save must neither put aside a
        // second time nor take the old text for what is kept.
        _foreign = false;
        _kept.clear();  // nothing is kept there now
    }
    if (!WriteText(text, saved.why)) return saved;
    // Set only after a successful write, so a failed one is tried again by the next Save.
    _kept = text;
    saved.kept = true;
    return saved;
}

}  // namespace platform
