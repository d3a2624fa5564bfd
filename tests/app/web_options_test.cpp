// The browser page's URL parameters are the game's command line: the same checks, and the
// options that mean nothing in a browser refused with one line, so no game half starts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/web/WebOptions.h"

namespace {

struct Case {
    std::vector<std::string> args;
    std::string error;  // "" when the game starts
};

TEST(WebOptions, ParametersAreCheckedAsTheCommandLineAndFilesFoldersAndToolsAreRefused) {
    const std::vector<Case> cases = {
        {{"--seed", "7", "--now", "2026-12-23T09:00:00Z", "--ads", "off", "--notifications", "denied"}, ""},
        {{"--screen", "1170x2532@480", "--safe-area", "0,102,1170,2322", "--games", "off"}, ""},
        {{"--seed", "abc"}, "--seed needs a non-negative integer, got \"abc\""},
        {{"--ads", "colour=red"}, "--ads: unknown key \"colour\" (see --help)"},
        {{"--ads", "fill=50,delay=soon"}, "--ads delay needs seconds 0-600 or never, got \"soon\""},
        {{"--data-dir", "/tmp/x"}, "--data-dir is not an option of the browser game"},
        {{"--cache-dir", "/tmp/x"}, "--cache-dir is not an option of the browser game"},
        {{"--headless"}, "--headless is not an option of the browser game"},
        {{"--frames", "10"}, "--frames is not an option of the browser game"},
        {{"--dump-store"}, "--dump-store is not an option of the browser game"},
        {{"--backup", "/tmp/save.sqlite3"}, "--backup is not an option of the browser game"},
        {{"--list-notifications"}, "--list-notifications is not an option of the browser game"},
        {{"--deliver-notifications"}, "--deliver-notifications is not an option of the browser game"},
        {{"--version"}, "--version is not an option of the browser game"},
        {{"--help"}, "--help is not an option of the browser game"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args) line += a + " ";
        const WebOptionsResult r = ParseWebOptions(c.args);
        EXPECT_EQ(r.error, c.error) << line;
        EXPECT_EQ(r.error.find('\n'), std::string::npos) << "one line: " << line;
    }
}

// The page's line points to no --help: the browser has none.
TEST(WebOptions, PageLinesPointToNoHelp) {
    const std::vector<Case> cases = {
        {{"--lang", "fr"}, "unknown option \"--lang\""},
        {{"--ads", ""}, "--ads needs off or KEY=VALUE,..."},
        {{"--ads", "colour=red"}, "--ads: unknown key \"colour\""},
        {{"--seed", "abc"}, "--seed needs a non-negative integer, got \"abc\""},
    };
    for (const Case& c : cases) EXPECT_EQ(PageLine(ParseWebOptions(c.args).error), c.error) << c.args[0];
}

TEST(WebOptions, GoodParametersReachTheGame) {
    const WebOptionsResult r = ParseWebOptions({"--seed", "7", "--screen", "1170x2532@480", "--notifications", "denied"});
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.options.seed, 7u);
    EXPECT_EQ(r.options.screenWidth, 1170);
    EXPECT_EQ(r.options.screenHeight, 2532);
    EXPECT_EQ(r.options.notifications, "denied");
}

}  // namespace
