/*
 * Builds the JSON text in two passes over the stored entries. The first looks up each known key
 * under its hashed name and takes what it finds out of a working copy; the second lists whatever
 * is left there. Both add finished pieces to one vector, joined at the end so that commas fall
 * only between pieces.
 */
#include "app/StoreDump.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "game/save/SecurityPlayerPrefs.h"
#include "game/save/StoredKeys.h"
#include "engine/Json.h"
#include "engine/Utf8.h"

namespace {

using engine::IsValidUtf8;
using engine::JsonString;

// The loop variable is unsigned so that byte 0xff prints as ff; a negative char would widen to a
// negative int and need more than two digits.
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

std::string StoreDumpJson(const std::map<std::string, std::string>& storedEntries) {
    auto decoded = [](const std::string& content) -> std::optional<std::string> {
        std::string value = SecurityPlayerPrefs::DecodeContent(content);
        // An empty result counts as a failed decode only when there was content to decode; an
        // empty entry is not reported as null.
        if (value.empty() && !content.empty()) return std::nullopt;  // can't be read back
        return value;
    };
    std::map<std::string, std::string> others = storedEntries;
    std::vector<std::string> lines;
    for (const char* key : kStoredKeys) {
        // Entries are found by the hash of key and salt, never by the plain key; a known key that
        // was not stored is simply skipped.
        const std::string name = SecurityPlayerPrefs::MakeHash(std::string(key) + SecurityPlayerPrefs::SaltForKey());
        auto it = others.find(name);
        if (it == others.end()) continue;
        const auto value = decoded(it->second);
        lines.push_back("  " + Field(key, value));
        // Taken out so that it does not show a second time under the other entries.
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
    return out + (lines.empty() ? "}\n" : "\n}\n");
}
