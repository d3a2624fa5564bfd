// Text from outside shown in a log line or message: control characters and the characters
// that reorder a line escaped, bytes that are no UTF-8 shown as such, long text cut with its
// full length given.
#include <gtest/gtest.h>

#include <string>

#include "engine/OutsideText.h"

using engine::OutsideText;
using engine::QuotedOutsideText;

TEST(OutsideText, EscapesControlsAndBadBytesAndKeepsTheRest) {
    struct Case {
        std::string text;
        const char* shown;
        const char* quoted;
    };
    const Case cases[] = {
        {"https://promo.example.com/a.png", "https://promo.example.com/a.png", "\"https://promo.example.com/a.png\""},
        {"a\nb\r\tc", "a\\nb\\r\\tc", "\"a\\nb\\r\\tc\""},
        {"\x1b[31mred\x1b[0m", "\\x1B[31mred\\x1B[0m", "\"\\x1B[31mred\\x1B[0m\""},
        {std::string("nul\0bel\x07" "del\x7f", 12), "nul\\x00bel\\x07del\\x7F", "\"nul\\x00bel\\x07del\\x7F\""},
        {"C1 \xc2\x9b" "2J and \xe2\x80\xa8", "C1 \\u009B2J and \\u2028", "\"C1 \\u009B2J and \\u2028\""},
        {"bad \x9b\xff \xc3", "bad \\x9B\\xFF \\xC3", "\"bad \\x9B\\xFF \\xC3\""},
        {"Grüße ★ 💎", "Grüße ★ 💎", "\"Grüße ★ 💎\""},
        // The bidirectional controls that would show "exe.png" as "gnp.exe", and their
        // neighbours that reorder nothing.
        {"\u202Egnp.exe", "\\u202Egnp.exe", "\"\\u202Egnp.exe\""},
        {"\u2029\u202A\u202D\u202E\u202F", "\\u2029\\u202A\\u202D\\u202E\u202F",
         "\"\\u2029\\u202A\\u202D\\u202E\u202F\""},
        {"\u2065\u2066\u2067\u2068\u2069\u206A", "\u2065\\u2066\\u2067\\u2068\\u2069\u206A",
         "\"\u2065\\u2066\\u2067\\u2068\\u2069\u206A\""},
        {"say \"hi\" \\ back", "say \"hi\" \\\\ back", "\"say \\\"hi\\\" \\\\ back\""},
        {"", "", "\"\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OutsideText(c.text), c.shown);
        EXPECT_EQ(QuotedOutsideText(c.text), c.quoted);
    }
}

TEST(OutsideText, LongTextIsCutAfterAboutTwoHundredCharactersWithItsLength) {
    const std::string big(100000, 'x');
    EXPECT_EQ(OutsideText(big), std::string(200, 'x') + "… (100000 bytes)");
    EXPECT_EQ(QuotedOutsideText(big), "\"" + std::string(200, 'x') + "…\" (100000 bytes)");
    // Exactly the limit is not cut; characters, not bytes, are counted, and none is split.
    EXPECT_EQ(OutsideText(std::string(200, 'y')), std::string(200, 'y'));
    std::string stars;
    for (int i = 0; i < 300; ++i) stars += "★";
    std::string expected;
    for (int i = 0; i < 200; ++i) expected += "★";
    EXPECT_EQ(OutsideText(stars), expected + "… (900 bytes)");
    // Escapes count as one character each and stay whole.
    const std::string shown = OutsideText(std::string(1000, '\x1b'));
    EXPECT_EQ(shown.rfind("\\x1B… (1000 bytes)"), shown.size() - std::string("\\x1B… (1000 bytes)").size());
    EXPECT_EQ(shown.find('\x1b'), std::string::npos);
    // A direction change is one character too, escaped whole at the cut.
    std::string overrides;
    for (int i = 0; i < 300; ++i) overrides += "\u202E";
    std::string escaped;
    for (int i = 0; i < 200; ++i) escaped += "\\u202E";
    EXPECT_EQ(OutsideText(overrides), escaped + "… (900 bytes)");
}
