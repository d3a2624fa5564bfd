/*
 * Decodes, checks and writes UTF-8 by hand. The two readers below walk a text by the length
 * Utf8Sequence returns; on its 0, NextCodePoint steps a single byte and IsValidUtf8 gives up.
 * Callers keep i below text.size(), because the lead byte is read before any length check.
 */
#include "engine/Utf8.h"

namespace engine {

size_t Utf8Sequence(std::string_view text, size_t i, uint32_t& cp) {
    const auto byte = [&](size_t k) { return uint8_t(text[k]); };
    const uint8_t b = byte(i);
    if (b < 0x80) {
        cp = b;
        return 1;
    }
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
    // Lead and continuation bytes can look right and still spell a forbidden value: E0 80 80 gives
    // cp 0, below its min of 0x800, so it is refused as overlong.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

uint32_t NextCodePoint(std::string_view text, size_t& i) {
    uint32_t cp = 0;
    const size_t n = Utf8Sequence(text, i, cp);
    i += n == 0 ? 1 : n;
    return n == 0 ? REPLACEMENT_CHARACTER : cp;
}

bool IsValidUtf8(std::string_view text) {
    uint32_t cp;
    for (size_t i = 0; i < text.size();) {
        const size_t n = Utf8Sequence(text, i, cp);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // U+20AC, for example, becomes E2 82 AC: its top 4 bits, then 6 and 6.
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

}  // namespace engine
