#include "engine/OutsideText.h"

#include <cstdint>
#include <cstdio>

namespace engine {

namespace {

// The length of the UTF-8 sequence at text[i] when it is a well-formed one (no overlong
// form, no surrogate, at most U+10FFFF); 0 otherwise. cp receives its code point.
size_t Utf8Sequence(std::string_view text, size_t i, uint32_t& cp) {
    const auto byte = [&](size_t k) { return uint8_t(text[k]); };
    const uint8_t b = byte(i);
    size_t n;
    uint32_t min;
    if (b >= 0xC2 && b <= 0xDF) n = 2, cp = b & 0x1F, min = 0x80;
    else if (b >= 0xE0 && b <= 0xEF) n = 3, cp = b & 0x0F, min = 0x800;
    else if (b >= 0xF0 && b <= 0xF4) n = 4, cp = b & 0x07, min = 0x10000;
    else return 0;
    if (i + n > text.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

std::string Hex(const char* form, unsigned value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, form, value);
    return buf;
}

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
        else if (cp <= 0x9F || cp == 0x2028 || cp == 0x2029) out += Hex("\\u%04X", cp);  // C1 controls, line breaks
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
