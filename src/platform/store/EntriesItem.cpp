#include "platform/store/EntriesItem.h"

#include <cstdint>
#include <cstdio>
#include <optional>

namespace platform::entriesitem {

namespace {

constexpr int kVersion = 1;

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

// The entries of every complete line of body that reads as one; false when a line does not.
bool ReadLines(const std::string& body, Entries& entries, size_t& lines) {
    bool allGood = true;
    lines = 0;
    size_t start = 0;
    while (start < body.size()) {
        const size_t end = body.find('\n', start);
        if (end == std::string::npos) return false;  // cut short: the rest is no line
        ++lines;
        const std::string line = body.substr(start, end - start);
        start = end + 1;
        const size_t tab = line.find('\t');
        auto name = tab == std::string::npos ? std::nullopt : Unescape(line.substr(0, tab));
        auto content = tab == std::string::npos ? std::nullopt : Unescape(line.substr(tab + 1));
        if (!name || !content || entries.count(*name)) {
            allGood = false;
            continue;
        }
        entries[*name] = *content;
    }
    return allGood;
}

}  // namespace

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
    if (header.rfind(magic, 0) != 0) {
        decoded.why = "not a " + kind + " item of this game";
        return decoded;
    }
    size_t lines = 0;
    const bool linesGood = ReadLines(body, decoded.entries, lines);
    if (header != Header(kind, lines, body)) {
        decoded.why = headerEnd == std::string::npos ? "no header line"
                      : header.rfind(magic + std::to_string(kVersion) + " ", 0) != 0
                          ? "an unknown version"
                          : "its count or checksum does not match its content";
        return decoded;
    }
    if (!linesGood) {
        decoded.why = "a line that is not an entry";
        return decoded;
    }
    decoded.whole = true;
    return decoded;
}

}  // namespace platform::entriesitem
