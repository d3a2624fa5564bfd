/*
 * Checks the date-time text functions and the seeded random generator by their results alone. Text
 * parsed from a valid case must format back to the same characters, and malformed or impossible
 * dates must give no value. The generator is tested with fixed seeds, so a failure repeats on the
 * next run.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <map>

#include "engine/Random.h"
#include "platform/clock/Clock.h"

using platform::FormatDateTime;
using platform::ParseDateTime;

TEST(DateTimeText, RoundTripsInOneInvariantForm) {
    struct Case { const char* text; bool valid; };
    const Case cases[] = {
        {"2026-12-23 09:15:00", true}, {"2024-02-29 23:59:59", true}, {"1970-01-01 00:00:00", true},
        {"2023-02-29 10:00:00", false}, {"2026-13-01 00:00:00", false}, {"2026-12-23 24:00:00", false},
        {"12/23/2026 9:15:00 AM", false}, {"2026-12-23T09:15:00", false}, {"", false},
        {"2026-12-23 09:15:00 extra", false},
    };
    for (const auto& c : cases) {
        auto t = ParseDateTime(c.text);
        EXPECT_EQ(t.has_value(), c.valid) << c.text;
        if (t) EXPECT_EQ(FormatDateTime(*t), c.text);
    }
}

TEST(DateTimeText, IsTheSameUnderAnotherLocale) {
    auto t = platform::ParseIsoUtc("2026-12-23T09:15:00Z");
    ASSERT_TRUE(t);
    const std::string before = FormatDateTime(*t);
    const char* old = std::setlocale(LC_ALL, nullptr);
    // A copy is needed because the next setlocale call may overwrite the text that old points to.
    std::string saved = old ? old : "C";
    std::setlocale(LC_ALL, "de_DE.UTF-8");  // may be missing; the form must not depend on it anyway
    EXPECT_EQ(FormatDateTime(*t), before);
    EXPECT_EQ(ParseDateTime(before), t);
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(before, "2026-12-23 09:15:00");
}

TEST(RandomGenerator, RangesAreHalfOpenAndSeedsRepeat) {
    engine::Random a(42), b(42), c(43);
    std::map<int, int> seen;
    bool differs = false;
    for (int i = 0; i < 20000; ++i) {
        int va = a.R(-1, 2);
        EXPECT_EQ(va, b.R(-1, 2));
        if (c.R(-1, 2) != va) differs = true;
        seen[va]++;
    }
    EXPECT_TRUE(differs);
    ASSERT_EQ(seen.size(), 3u);  // -1, 0, 1 and never 2
    EXPECT_EQ(seen.begin()->first, -1);
    EXPECT_EQ(seen.rbegin()->first, 1);
    // The expected count is 6666.7 with a standard deviation near 67, so 400 leaves about six
    // deviations of room.
    for (auto& [v, n] : seen) EXPECT_NEAR(n, 20000 / 3.0, 400) << v;
    // An empty range gives back its lower bound.
    EXPECT_EQ(a.R(5, 5), 5);
}

TEST(RandomGenerator, FloatRangeIncludesBothEndsAndStaysInside) {
    engine::Random r(7);
    for (int i = 0; i < 10000; ++i) {
        float f = r.Range(0.5f, 1.5f);
        ASSERT_GE(f, 0.5f);
        ASSERT_LE(f, 1.5f);
    }
}

TEST(RandomGenerator, JumpGivesAnIndependentStream) {
    engine::Random a(1), b(1);
    b.Jump();
    int same = 0;
    for (int i = 0; i < 1000; ++i) same += a.R(0, 1000) == b.R(0, 1000);
    // Unrelated streams agree about once in 1000 draws here, so ten matches would already mean
    // that the streams are linked.
    EXPECT_LT(same, 10);
}
