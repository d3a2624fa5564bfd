/*
 * Turns a map of strings into one text with a checksummed header line, and reads such a text back,
 * damaged or not. Encode escapes the entries into a body of lines and puts a header computed from
 * that body in front. Decode reads the lines first, builds the header Encode would have given them
 * and compares it with the one found. Without an exact match it works out what is wrong, and keeps
 * the entries read unless the item is a whole one of another kind.
 */
#include "platform/store/EntriesItem.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>

namespace platform::entriesitem {

namespace {

constexpr int kVersion = 1;

// Bytes are taken as unsigned, so that 0x80 and above do not sign-extend into the hash; the
// product wraps modulo 2^64.
uint64_t Fnv1a(const std::string& text) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

std::string Hex16(uint64_t v) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

// A tab or line end inside a text comes out as \x09 or \x0a, so the raw ones Encode puts in a body
// are separators only. Each byte has one spelling, which lets Unescape refuse the others.
void AppendEscaped(std::string& out, const std::string& text) {
    static constexpr char kDigits[] = "0123456789abcdef";
    for (unsigned char c : text) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c >= 0x20 && c <= 0x7e) {
            out += char(c);
        } else {
            out += "\\x";
            out += kDigits[c >> 4];
            out += kDigits[c & 15];
        }
    }
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The text of an escaped field; nullopt when it is not one Encode could have written.
std::optional<std::string> Unescape(const std::string& field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(field[i]);
        if (c < 0x20 || c > 0x7e) return std::nullopt;
        if (c != '\\') {
            out += char(c);
            continue;
        }
        if (i + 1 < field.size() && field[i + 1] == '\\') {
            out += '\\';
            ++i;
            continue;
        }
        // An escape needs four characters: with i at 0, \x0a has size 4 and passes, while \x0 has
        // size 3 and is refused before field[i + 3] is read.
        if (i + 3 >= field.size() || field[i + 1] != 'x') return std::nullopt;
        const int high = HexDigit(field[i + 2]), low = HexDigit(field[i + 3]);
        if (high < 0 || low < 0) return std::nullopt;
        const unsigned char byte = static_cast<unsigned char>(high * 16 + low);
        if (byte >= 0x20 && byte <= 0x7e && byte != '\\') return std::nullopt;  // never escaped
        out += char(byte);
        i += 3;
    }
    return out;
}

std::string Header(const std::string& kind, size_t count, const std::string& body) {
    return "VORTALUX " + kind + " " + std::to_string(kVersion) + " " + std::to_string(count) + " " +
           Hex16(Fnv1a(body)) + "\n";
}

// What the lines of a body give.
struct Lines {
    size_t count = 0;     // complete lines
    size_t unread = 0;    // complete lines that gave no entry
    bool exact = true;    // every line is one Encode writes
    bool cut = false;     // the body ends inside a line
};

// The entries of every complete line of body that reads as one. Where the item is damaged
// anyway a line's "\r" before its end is dropped, and a name that no longer reads is kept as
// its text stands: its content is what matters.
Lines ReadLines(const std::string& body, Entries& entries) {
    Lines lines;
    size_t start = 0;
    while (start < body.size()) {
        const size_t end = body.find('\n', start);
        if (end == std::string::npos) {  // cut short: the rest is no line
            lines.cut = true;
            lines.exact = false;
            break;
        }
        ++lines.count;
        std::string line = body.substr(start, end - start);
        start = end + 1;
        // Encode writes a carriage return as \x0d, so a raw one is not its own; left in place, it
        // would make the content unreadable.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
            lines.exact = false;
        }
        const size_t tab = line.find('\t');
        auto content = tab == std::string::npos ? std::nullopt : Unescape(line.substr(tab + 1));
        auto name = tab == std::string::npos ? std::nullopt : Unescape(line.substr(0, tab));
        if (content && !name) {
            lines.exact = false;
            name = line.substr(0, tab);
        }
        // Of two lines with the same name the first is kept, and the later one counts as unread.
        if (!name || !content || entries.count(*name)) {
            lines.exact = false;
            ++lines.unread;
            continue;
        }
        entries[*name] = *content;
    }
    return lines;
}

// The count a header gives, when it reads as one of kind's.
std::optional<size_t> HeaderCount(const std::string& header, const std::string& magic) {
    if (header.rfind(magic, 0) != 0) return std::nullopt;
    const size_t at = header.find(' ', magic.size());
    if (at == std::string::npos) return std::nullopt;
    const std::string field = header.substr(at + 1, header.find(' ', at + 1) - at - 1);
    size_t count = 0;
    auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), count);
    if (ec != std::errc() || end != field.data() + field.size()) return std::nullopt;
    return count;
}

}  // namespace

// The map's order makes equal entries give equal text and checksum. An empty map gives a header
// alone, with count 0, which Decode takes as whole.
std::string Encode(const std::string& kind, const Entries& entries) {
    std::string body;
    for (const auto& [name, content] : entries) {
        AppendEscaped(body, name);
        body += '\t';
        AppendEscaped(body, content);
        body += '\n';
    }
    return Header(kind, entries.size(), body) + body;
}

Decoded Decode(const std::string& kind, const std::string& text) {
    Decoded decoded;
    const size_t headerEnd = text.find('\n');
    const std::string header = headerEnd == std::string::npos ? text : text.substr(0, headerEnd + 1);
    const std::string body = headerEnd == std::string::npos ? std::string() : text.substr(headerEnd + 1);
    const std::string magic = "VORTALUX " + kind + " ";
    const Lines lines = ReadLines(body, decoded.entries);
    // One comparison covers kind, version, count and checksum. A text without a line end never
    // passes, as Header ends in one.
    if (header == Header(kind, lines.count, body) && lines.exact) {
        decoded.whole = true;
        return decoded;
    }
    // A whole item of another kind: none of its lines are ours.
    const size_t kindEnd = header.find(' ', 9);
    // The kind starts at 9, the length of "VORTALUX " with its space. The header rebuilt with that
    // kind must match, so a merely damaged kind does not cost the entries.
    if (header.rfind(magic, 0) != 0 && header.rfind("VORTALUX ", 0) == 0 && kindEnd != std::string::npos &&
        header == Header(header.substr(9, kindEnd - 9), lines.count, body)) {
        decoded.entries.clear();
        decoded.why = "not a " + kind + " item of this game";
        return decoded;
    }
    const auto counted = HeaderCount(header, magic + std::to_string(kVersion));
    // The header's count takes in unread lines too, so the larger figure is used, not the sum:
    // with a count of 5, 2 entries read, 1 line unread and a cut end, it is max(1 + 1, 5 - 2) = 3.
    // Comparing before subtracting keeps the unsigned result from wrapping.
    decoded.lost = std::max(lines.unread + (lines.cut ? 1 : 0),
                            counted && *counted > decoded.entries.size() ? *counted - decoded.entries.size() : 0);
    // The first test that fits gives the reason, so the version is judged only once the kind is
    // known to match.
    if (headerEnd == std::string::npos) decoded.why = "no header line";
    else if (header.rfind(magic, 0) != 0) decoded.why = "a damaged header";
    else if (header.rfind(magic + std::to_string(kVersion) + " ", 0) != 0) decoded.why = "an unknown version";
    else if (!lines.exact && header == Header(kind, lines.count, body)) decoded.why = "a line that is not an entry";
    else if (lines.cut) decoded.why = "it is cut short";
    else decoded.why = "its count or checksum does not match its content";
    return decoded;
}

// Takes whatever follows the last space of the first line, without checking that it is a checksum.
std::string ChecksumField(const std::string& text) {
    const std::string header = text.substr(0, text.find('\n'));
    const size_t at = header.rfind(' ');
    return at == std::string::npos ? std::string() : header.substr(at + 1);
}

}  // namespace platform::entriesitem
