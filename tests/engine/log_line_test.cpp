// A log line is one line, however many lines the text it says holds.
#include <gtest/gtest.h>

#include <string>

#include "engine/Log.h"

// Checks the folding twice: on OneLine's return value for a table of texts, then on what a sink
// receives when Log is called.
TEST(LogLine, TextOfManyLinesIsFoldedIntoOne) {
    // Runs of breaks count as one and outer ones vanish. Six lines stay whole; of seven, the first
    // four and the last stay, and 7 - 5 = 2 are counted.
    const struct {
        const char* text;
        const char* line;
    } rows[] = {
        {"one line", "one line"},
        {"", ""},
        {"first\nsecond", "first; second"},
        {"first\r\nsecond\r\n", "first; second"},
        {"first\rsecond", "first; second"},
        {"\n\nfirst\n\n\nsecond\n", "first; second"},
        {"not a schedule (integrity check: *** in database main ***\na\nb\nc\nd\ne\nf); moved aside",
         "not a schedule (integrity check: *** in database main ***; a; b; c; \u2026 (2 more lines); f); moved aside"},
        {"1\n2\n3\n4\n5\n6\n", "1; 2; 3; 4; 5; 6"},
        {"1\n2\n3\n4\n5\n6\n7\n", "1; 2; 3; 4; \u2026 (2 more lines); 7"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(engine::OneLine(row.text), row.line) << row.text;
    }
}

TEST(LogLine, TheSinkIsGivenOneLine) {
    std::string got;
    engine::SetLogSink([&got](engine::LogLevel, const std::string& line) { got = line; });
    engine::Log(engine::LogLevel::Warning, "cannot open it\nOn tree page 26 cell 19: out of range\n");
    // The sink holds a reference to the local string, so it must go before the test returns.
    engine::SetLogSink(nullptr);
    EXPECT_EQ(got, "cannot open it; On tree page 26 cell 19: out of range");
}
