// The one UTF-8 reader and the one JSON escaper that labels, dumps and listings share: a
// malformed byte stands alone for U+FFFD and never hides the text after it, and the JSON
// written is valid whatever the bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Json.h"
#include "engine/Utf8.h"

namespace {

// Tables of raw bytes go through the engine's decoder, validator, encoder and JSON functions, and
// each result is compared with the value written beside its input. The decoder's output is
// collected here one code point at a time. NextCodePoint moves the index on itself, which is why
// the loop has no increment: a call that left the index in place would never let it end.
std::vector<uint32_t> CodePoints(const std::string& text) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < text.size();) out.push_back(engine::NextCodePoint(text, i));
    return out;
}

constexpr uint32_t R = engine::REPLACEMENT_CHARACTER;

}  // namespace

TEST(Utf8, EachMalformedByteReadsAsOneReplacementAndTheRestIsKept) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<uint32_t> read;
        bool valid;
    };
    // A literal is split after a hex escape when a hex digit follows: "\xe2" "ab" is three bytes,
    // while "\xe2ab" would be a single escape.
    const std::vector<Case> cases = {
        {"ASCII", "Ab", {'A', 'b'}, true},
        {"two, three and four bytes", "\xc3\xbc\xe2\x98\x85\xf0\x9f\x92\x8e", {0xFC, 0x2605, 0x1F48E}, true},
        {"highest code point", "\xf4\x8f\xbf\xbf", {0x10FFFF}, true},
        {"overlong slash", "\xc0\xaf" "x", {R, R, 'x'}, false},
        {"overlong three bytes", "\xe0\x80\xaf", {R, R, R}, false},
        {"surrogate", "\xed\xa0\x80", {R, R, R}, false},
        {"above U+10FFFF", "\xf4\x90\x80\x80", {R, R, R, R}, false},
        {"cut at the end", "ab\xe2\x98", {'a', 'b', R, R}, false},
        {"lead byte before ASCII", "\xe2" "ab", {R, 'a', 'b'}, false},
        {"stray continuation", "\x80" "a", {R, 'a'}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CodePoints(c.text), c.read);
        EXPECT_EQ(engine::IsValidUtf8(c.text), c.valid);
        // Only valid text can make the round trip, since a malformed byte has become U+FFFD, which
        // encodes as three other bytes.
        if (c.valid) {
            std::string again;
            for (uint32_t cp : c.read) engine::AppendUtf8(again, cp);
            EXPECT_EQ(again, c.text);
        }
    }
}

TEST(Json, EscapesWhatJsonForbidsAndReplacesBytesThatAreNotUtf8) {
    struct Case {
        std::string text, json;
    };
    // The explicit length 12 keeps the text after the zero byte, where a plain literal would end.
    const std::vector<Case> cases = {
        {"plain", "\"plain\""},
        {"say \"hi\" \\", "\"say \\\"hi\\\" \\\\\""},
        {"a\nb\r\tc", "\"a\\nb\\r\\tc\""},
        {std::string("nul\0esc\x1b" "del\x7f", 12), "\"nul\\u0000esc\\u001bdel\\u007f\""},
        {"Grüße ★", "\"Grüße ★\""},
        {"bad \xff\xc3", "\"bad \\ufffd\\ufffd\""},
        {"\xc0\xaf", "\"\\ufffd\\ufffd\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(engine::JsonString(c.text), c.json) << c.json;
        EXPECT_EQ("\"" + engine::JsonEscape(c.text) + "\"", c.json);
    }
}
