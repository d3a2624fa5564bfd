// The browser build writes and reads the saved game's decimal numbers with engine::ShortestText
// and engine::ParseText: they must give the text std::to_chars gives, and read what
// std::from_chars reads, or a save would differ between the desktop and the browser.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "engine/FloatText.h"

namespace {

template <class T>
std::string StdText(T value) {
    // The shortest form of a double needs far fewer than 64 characters, so the result code is not
    // checked. No NUL is written: r.ptr marks the end.
    char text[64];
    auto r = std::to_chars(text, text + sizeof text, value);
    return std::string(text, r.ptr);
}

template <class T>
bool StdParse(const std::string& text, T& out) {
    // from_chars succeeds on a readable prefix, so the end pointer must be checked too: "12abc"
    // reads 12 and stops at the a, which counts as refused here.
    auto r = std::from_chars(text.data(), text.data() + text.size(), out, std::chars_format::general);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// Copying the bytes reinterprets the bits without breaking the aliasing rules, and reaches
// subnormals, infinities and NaNs as well.
float FloatFromBits(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

TEST(FloatTextTest, WritesWhatToCharsWrites) {
    const float table[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 0.1f, 0.3f, 1.5f, 100.0f, 1e6f, 1234567.0f, 1e7f,
                           123456789.0f, 1e-5f, 0.0001f, 0.001234f, 3.4028235e38f, 1.17549435e-38f,
                           1.4e-45f, 16777216.0f, 16777217.0f, 0.6f, 2.5e-3f, 1e10f, 65536.5f};
    for (float f : table) EXPECT_EQ(engine::ShortestText(f), StdText(f)) << "float " << StdText(f);
    // A fixed seed gives the same values on every run, so a failure can be repeated.
    std::mt19937 random(18);
    int checked = 0;
    while (checked < 200000) {
        const float f = FloatFromBits(uint32_t(random()));
        // Infinities and NaNs are left out and not counted, so the loop runs until 200000 finite
        // values are compared.
        if (!std::isfinite(f)) continue;
        ++checked;
        ASSERT_EQ(engine::ShortestText(f), StdText(f)) << "bits " << std::hex << uint32_t(random());
    }
    // Values of the sizes a game stores: volumes, ratios and sums of credits.
    for (int i = 0; i <= 20000; ++i) {
        // Runs from 0 to 200 in steps of 0.01.
        const float f = float(i) / 100.0f;
        ASSERT_EQ(engine::ShortestText(f), StdText(f));
    }
    for (double d : {0.1, 1.0 / 3.0, 1e21, 123456.789, 5e-324, 1.7976931348623157e308})
        EXPECT_EQ(engine::ShortestText(d), StdText(d));
}

TEST(FloatTextTest, ReadsWhatFromCharsReads) {
    const char* table[] = {"0", "-0", "1", "-1.5", "0.5", ".5", "5.", "1e5", "1E5", "1e-5", "1e+5", "2.5e-3",
                           "3.4028235e38", "1e39", "1e-50", "inf", "-inf", "nan", "infinity", "+1", " 1",
                           "1 ", "", "-", "e5", "1e", "0x10", "1.5.5", "12abc", "--1", "1e5e5", "00012"};
    for (const char* text : table) {
        // No text in the table means -7, so a parser that reports success without writing its
        // result is caught. NaN is skipped below because it equals nothing, itself included.
        float ours = -7.0f, theirs = -7.0f;
        const bool oursOk = engine::ParseText(text, ours);
        const bool theirsOk = StdParse(text, theirs);
        EXPECT_EQ(oursOk, theirsOk) << '"' << text << '"';
        if (oursOk && theirsOk && !std::isnan(theirs)) EXPECT_EQ(ours, theirs) << '"' << text << '"';
    }
    std::mt19937 random(19);
    for (int i = 0; i < 20000; ++i) {
        const float f = FloatFromBits(uint32_t(random()));
        if (!std::isfinite(f)) continue;
        float back = 0;
        // The shortest text must still read back as exactly the same float, so this checks for
        // equality, not nearness.
        ASSERT_TRUE(engine::ParseText(StdText(f), back)) << StdText(f);
        ASSERT_EQ(back, f) << StdText(f);
    }
}

}  // namespace
