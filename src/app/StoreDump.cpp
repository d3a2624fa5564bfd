/*
 * Writes the stored entries as one JSON object, decoded where possible. StoreDumpJson first looks
 * up the known keys in the order of kStoredKeys, then lists whatever is left under "other
 * entries". The text helpers share SequenceLength, which steps through UTF-8, so the output stays
 * valid JSON even when an entry holds arbitrary bytes.
 */
#include "app/StoreDump.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "game/save/SecurityPlayerPrefs.h"
#include "game/save/StoredKeys.h"

namespace {

// Length of the UTF-8 sequence starting at text[i], or 0 when it is not a valid one
// (overlong forms, surrogates and code points above U+10FFFF included).
size_t SequenceLength(const std::string& text, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = byte(i);
    if (c < 0x80) return 1;
    size_t n;
    uint32_t cp;
    if ((c & 0xE0) == 0xC0) { n = 2; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { n = 3; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { n = 4; cp = c & 0x07; }
    else return 0;
    // A sequence cut off by the end of the text is invalid, and this test keeps the loop below
    // inside the text.
    if (i + n > text.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    // kMin is indexed by length. The bytes C0 AF give n = 2 and cp = 0x2F, below 0x80, so they are
    // refused as an overlong form.
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

std::string Hex(const std::string& bytes) {
    std::string out;
    char two[3];
    for (unsigned char c : bytes) {
        std::snprintf(two, sizeof two, "%02x", c);
        out += two;
    }
    return out;
}

// "key": value (null for an entry that can't be read back).
std::string Field(const std::string& name, const std::optional<std::string>& value) {
    return JsonString(name) + ": " + (value ? JsonString(*value) : "null");
}

// The exact bytes of a text that is not UTF-8, as one more field "<field>Hex".
std::string BytesBeside(const char* field, const std::string& text) {
    return IsValidUtf8(text) ? "" : ", " + JsonString(std::string(field) + "Hex") + ": " + JsonString(Hex(text));
}

}  // namespace

bool IsValidUtf8(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const size_t n = SequenceLength(text, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        const size_t n = SequenceLength(text, i);
        if (n == 0) {
            out += "\\ufffd";
            ++i;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (n > 1) out.append(text, i, n);
        else if (c == '"') out += "\\\"";
        else if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else if (c < 0x20 || c == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += char(c);
        }
        i += n;
    }
    return out + "\"";
}

std::string StoreDumpJson(const std::map<std::string, std::string>& storedEntries) {
    auto decoded = [](const std::string& content) -> std::optional<std::string> {
        std::string value = SecurityPlayerPrefs::DecodeContent(content);
        // Empty content is a real empty value; an empty result from content that isn't empty
        // counts as unreadable and is printed as null.
        if (value.empty() && !content.empty()) return std::nullopt;  // can't be read back
        return value;
    };
    // Entries found under a known key are erased from this copy, so what remains are the unknown
    // ones.
    std::map<std::string, std::string> others = storedEntries;
    std::vector<std::string> lines;
    for (const char* key : kStoredKeys) {
        // Entries are stored under a hash of the salted key, so the search goes from a known key
        // to its hash. A leftover entry is listed with its name as stored.
        const std::string name = SecurityPlayerPrefs::MakeHash(std::string(key) + SecurityPlayerPrefs::SaltForKey());
        auto it = others.find(name);
        if (it == others.end()) continue;
        const auto value = decoded(it->second);
        lines.push_back("  " + Field(key, value));
        others.erase(it);
    }
    if (!others.empty()) {
        std::string list = "  \"other entries\": [";
        bool first = true;
        for (const auto& [name, content] : others) {
            const auto value = decoded(content);
            list += first ? "\n" : ",\n";
            first = false;
            list += "    {" + Field("name", name) + BytesBeside("name", name) + ", " + Field("value", value) +
                    (value ? BytesBeside("value", *value) : "") + "}";
        }
        lines.push_back(list + "\n  ]");
    }
    std::string out = "{";
    for (size_t i = 0; i < lines.size(); ++i) out += (i ? ",\n" : "\n") + lines[i];
    // With no entries at all this gives "{}" and a newline.
    return out + (lines.empty() ? "}\n" : "\n}\n");
}
