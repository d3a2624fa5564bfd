/*
 * Escapes text for JSON one UTF-8 sequence at a time, advancing by each sequence's length.
 */
#include "engine/Json.h"

#include <cstdio>

#include "engine/Utf8.h"

namespace engine {

std::string JsonEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = 0;
        const size_t n = Utf8Sequence(text, i, cp);
        if (n == 0) {
            // Only one byte is skipped, so decoding resumes at the very next one; two bad bytes in
            // a row give two replacement characters.
            out += "\\ufffd";
            ++i;
            continue;
        }
        if (n > 1) out.append(text.substr(i, n));
        else if (cp == '"') out += "\\\"";
        else if (cp == '\\') out += "\\\\";
        else if (cp == '\n') out += "\\n";
        else if (cp == '\r') out += "\\r";
        else if (cp == '\t') out += "\\t";
        else if (cp < 0x20 || cp == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(cp));
            out += buf;
        } else {
            out += char(cp);
        }
        i += n;
    }
    return out;
}

std::string JsonString(std::string_view text) { return "\"" + JsonEscape(text) + "\""; }

}  // namespace engine
