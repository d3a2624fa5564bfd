/*
 * Checks that date-time text is parsed strictly and written back as the identical string, whatever
 * locale the process runs in.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <map>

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
        // Reached for the valid rows alone: formatting the parsed time must give back the very
        // input, so 2024-02-29 23:59:59 returns unchanged.
        if (t) { EXPECT_EQ(FormatDateTime(*t), c.text); }
    }
}

TEST(DateTimeText, IsTheSameUnderAnotherLocale) {
    auto t = platform::ParseIsoUtc("2026-12-23T09:15:00Z");
    ASSERT_TRUE(t);
    const std::string before = FormatDateTime(*t);
    // With nullptr this is a query. The returned pointer may not survive the next setlocale call,
    // so the name is copied before the switch.
    const char* old = std::setlocale(LC_ALL, nullptr);
    std::string saved = old ? old : "C";
    std::setlocale(LC_ALL, "de_DE.UTF-8");  // may be missing; the form must not depend on it anyway
    EXPECT_EQ(FormatDateTime(*t), before);
    EXPECT_EQ(ParseDateTime(before), t);
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(before, "2026-12-23 09:15:00");
}
