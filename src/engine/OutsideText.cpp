#include "engine/OutsideText.h"

#include <cstdint>
#include <cstdio>

#include "engine/Utf8.h"

namespace engine {

namespace {

std::string Hex(const char* form, unsigned value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, form, value);
    return buf;
}

// The embeddings, overrides and isolates that reorder the text after them (U+202A to U+202E,
// U+2066 to U+2069): a line showing one could read otherwise than it is.
bool IsBidiControl(uint32_t cp) { return (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069); }

std::string Shown(std::string_view text, bool quoted) {
    std::string out;
    size_t characters = 0, i = 0;
    while (i < text.size() && characters < OUTSIDE_TEXT_SHOWN) {
        const uint8_t b = uint8_t(text[i]);
        uint32_t cp = 0;
        size_t n = 1;
        if (b == '\n') out += "\\n";
        else if (b == '\r') out += "\\r";
        else if (b == '\t') out += "\\t";
        else if (b == '\\') out += "\\\\";
        else if (b == '"' && quoted) out += "\\\"";
        else if (b < 0x20 || b == 0x7F) out += Hex("\\x%02X", b);
        else if (b < 0x80) out += char(b);
        else if ((n = Utf8Sequence(text, i, cp)) == 0) n = 1, out += Hex("\\x%02X", b);
        else if (cp <= 0x9F || cp == 0x2028 || cp == 0x2029 || IsBidiControl(cp))
            out += Hex("\\u%04X", cp);  // C1 controls, line breaks, direction changes
        else out.append(text.substr(i, n));
        i += n;
        ++characters;
    }
    const bool cut = i < text.size();
    if (quoted) out = "\"" + out + (cut ? "…\"" : "\"");
    else if (cut) out += "…";
    if (cut) out += " (" + std::to_string(text.size()) + " bytes)";
    return out;
}

}  // namespace

std::string OutsideText(std::string_view text) { return Shown(text, false); }

std::string QuotedOutsideText(std::string_view text) { return Shown(text, true); }

}  // namespace engine
