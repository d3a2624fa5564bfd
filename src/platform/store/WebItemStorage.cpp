#include "platform/store/WebItemStorage.h"

#include <emscripten.h>

#include <algorithm>

// The browser side: extern "C" functions at file scope, as EM_JS makes them.
// The length in UTF-8 bytes of the item's text; -1 without one; -3 when the storage can't be
// read. The text is then copied into memory the caller holds (nothing is allocated here).
EM_JS(int, vortalux_item_length, (const char* name), {
    try {
        var text = window.localStorage.getItem(UTF8ToString(name));
        return text === null ? -1 : lengthBytesUTF8(text);
    } catch (e) {
        return -3;
    }
});

EM_JS(int, vortalux_item_read, (const char* name, char* out, int size), {
    try {
        var text = window.localStorage.getItem(UTF8ToString(name));
        if (text === null) return -1;
        stringToUTF8(text, out, size);
        return 0;
    } catch (e) {
        return 2;
    }
});

EM_JS(int, vortalux_item_write, (const char* name, const char* text), {
    try {
        window.localStorage.setItem(UTF8ToString(name), UTF8ToString(text));
        return 0;
    } catch (e) {
        var full = e && (e.name === 'QuotaExceededError' || e.code === 22 || e.name === 'NS_ERROR_DOM_QUOTA_REACHED');
        return full ? 1 : 2;
    }
});

EM_JS(int, vortalux_item_copy, (const char* from, const char* to), {
    try {
        var text = window.localStorage.getItem(UTF8ToString(from));
        if (text === null) return 2;
        window.localStorage.setItem(UTF8ToString(to), text);
        return 0;
    } catch (e) {
        var full = e && (e.name === 'QuotaExceededError' || e.code === 22 || e.name === 'NS_ERROR_DOM_QUOTA_REACHED');
        return full ? 1 : 2;
    }
});

// Every name, one per line: its length in UTF-8 bytes (-3: the storage can't be read), then the text.
EM_JS(int, vortalux_item_names_length, (), {
    try {
        var names = [];
        for (var i = 0; i < window.localStorage.length; ++i) names.push(window.localStorage.key(i));
        Module.vortaluxItemNames = names.join('\n');
        return lengthBytesUTF8(Module.vortaluxItemNames);
    } catch (e) {
        return -3;
    }
});

EM_JS(void, vortalux_item_names_read, (char* out, int size), {
    stringToUTF8(Module.vortaluxItemNames || "", out, size);
    delete Module.vortaluxItemNames;
});

namespace platform {

namespace {

// Codes shared with the JavaScript below.
constexpr int kOk = 0, kFull = 1, kUnavailable = 2, kMissing = -1;

ItemStorage::Result Answer(int code, std::string& why) {
    switch (code) {
        case kOk: return ItemStorage::Result::Ok;
        case kFull: why = "the browser's storage quota is full"; return ItemStorage::Result::Full;
        default: why = "the browser refuses its storage"; return ItemStorage::Result::Unavailable;
    }
}

}  // namespace

ItemStorage::Read WebItemStorage::Get(const std::string& name) const {
    Read read;
    const int length = vortalux_item_length(name.c_str());
    if (length == kMissing) return read;
    std::string text(length < 0 ? 0 : size_t(length) + 1, '\0');
    const int code = length < 0 ? kUnavailable : vortalux_item_read(name.c_str(), text.data(), length + 1);
    if (code == kMissing) return read;
    if (code != kOk) {
        read.result = Answer(code, read.why);
        return read;
    }
    text.resize(size_t(length));
    read.text = std::move(text);
    return read;
}

ItemStorage::Result WebItemStorage::Set(const std::string& name, const std::string& text, std::string& why) {
    return Answer(vortalux_item_write(name.c_str(), text.c_str()), why);
}

ItemStorage::Result WebItemStorage::Copy(const std::string& from, const std::string& to, std::string& why) {
    return Answer(vortalux_item_copy(from.c_str(), to.c_str()), why);
}

std::vector<std::string> WebItemStorage::Names() const {
    std::vector<std::string> names;
    const int length = vortalux_item_names_length();
    if (length <= 0) return names;
    std::string all(size_t(length) + 1, '\0');
    vortalux_item_names_read(all.data(), length + 1);
    all.resize(size_t(length));
    size_t start = 0;
    while (true) {
        const size_t end = all.find('\n', start);
        names.push_back(all.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace platform
