/*
 * Pins down the text form of dates: which texts parse, what happens to times outside the writable
 * range, and that the process locale changes nothing. Writing clamps to the range while reading
 * refuses what lies beyond it. The range test also wraps a settable clock, to see that the times
 * it hands out stay inside that range.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <map>

#include "platform/clock/Clock.h"

using platform::FormatDateTime;
using platform::ParseDateTime;

TEST(DateTimeText, RoundTripsInOneInvariantForm) {
    struct Case { const char* text; bool valid; };
    // Shape and calendar both count: 29 February passes in 2024, a leap year, and fails in 2023.
    // Hour 24, a T separator and trailing text fail too.
    const Case cases[] = {
        {"2026-12-23 09:15:00", true}, {"2024-02-29 23:59:59", true}, {"1970-01-01 00:00:00", true},
        {"2023-02-29 10:00:00", false}, {"2026-13-01 00:00:00", false}, {"2026-12-23 24:00:00", false},
        {"12/23/2026 9:15:00 AM", false}, {"2026-12-23T09:15:00", false}, {"", false},
        {"2026-12-23 09:15:00 extra", false},
    };
    for (const auto& c : cases) {
        auto t = ParseDateTime(c.text);
        EXPECT_EQ(t.has_value(), c.valid) << c.text;
        if (t) { EXPECT_EQ(FormatDateTime(*t), c.text); }
    }
}

// One range for writing and reading: a time beyond either end is written as that end, so
// whatever is written reads back; the game's clock keeps a day of room below the top.
TEST(DateTimeText, ATimeOutsideTheRangeIsWrittenAsItsNearerEndAndReadsBack) {
    using namespace std::chrono;
    const auto earliest = platform::EarliestDateTime(), latest = platform::LatestDateTime();
    struct Case { platform::TimePoint t; const char* written; };
    // The fourth row starts inside the range: 23:30 on the last day plus one hour is 2200-01-01
    // 00:30, which falls back to the last second.
    const Case cases[] = {
        {earliest - hours(24 * 365 * 20), "1700-01-01 00:00:00"},
        {earliest - seconds(1), "1700-01-01 00:00:00"},
        {earliest, "1700-01-01 00:00:00"},
        {*platform::ParseIsoUtc("2199-12-31T23:30:00Z") + hours(1), "2199-12-31 23:59:59"},
        {latest, "2199-12-31 23:59:59"},
        {latest + seconds(1), "2199-12-31 23:59:59"},
        {latest + hours(24 * 365 * 50), "2199-12-31 23:59:59"},
    };
    for (const auto& c : cases) {
        const std::string text = FormatDateTime(c.t);
        EXPECT_EQ(text, c.written);
        EXPECT_EQ(ParseDateTime(text), platform::ClampDateTime(c.t)) << text;
    }
    EXPECT_FALSE(ParseDateTime("2200-01-01 00:00:00"));
    EXPECT_FALSE(ParseDateTime("1699-12-31 23:59:59"));

    platform::FakeClock outside(latest + hours(3));
    const platform::DateRangeClock clock(outside);
    // Even at its top the clock leaves room, so a time set the longest delay ahead can still be
    // written.
    EXPECT_EQ(FormatDateTime(clock.UtcNow()), "2199-12-30 23:59:59");
    EXPECT_EQ(FormatDateTime(clock.UtcNow() + platform::DateRangeClock::LONGEST_STORED_DELAY), "2199-12-31 23:59:59");
    outside.Set(earliest - hours(3));
    EXPECT_EQ(clock.UtcNow(), earliest);
    outside.Set(*platform::ParseIsoUtc("2026-12-23T09:00:00Z"));
    EXPECT_EQ(FormatDateTime(clock.UtcNow()), "2026-12-23 09:00:00");
}

TEST(DateTimeText, IsTheSameUnderAnotherLocale) {
    auto t = platform::ParseIsoUtc("2026-12-23T09:15:00Z");
    ASSERT_TRUE(t);
    const std::string before = FormatDateTime(*t);
    const char* old = std::setlocale(LC_ALL, nullptr);
    // A later setlocale call may overwrite the string this query returned, so it is copied before
    // the switch.
    std::string saved = old ? old : "C";
    std::setlocale(LC_ALL, "de_DE.UTF-8");  // may be missing; the form must not depend on it anyway
    EXPECT_EQ(FormatDateTime(*t), before);
    EXPECT_EQ(ParseDateTime(before), t);
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(before, "2026-12-23 09:15:00");
}
