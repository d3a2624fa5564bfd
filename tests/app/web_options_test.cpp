// The browser page's URL parameters are the game's command line: the same checks, and what
// a browser makes of each option read from the option table's marks: those that mean nothing
// in a browser refused with one line, so no game half starts, and those that replay a game
// (its seed, its clock) taken only for a test. A value with a control character is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/web/WebOptions.h"

namespace {

struct Case {
    std::vector<std::string> args;
    bool testing;
    std::string error;  // "" when the game starts
};

std::string Shown(const Case& c) {
    std::string line = c.testing ? "(test) " : "";
    for (const std::string& a : c.args) line += a + " ";
    return line;
}

void ExpectLines(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        const WebOptionsResult r = ParseWebOptions(c.args, c.testing);
        EXPECT_EQ(r.error, c.error) << Shown(c);
        EXPECT_EQ(r.error.find('\n'), std::string::npos) << "one line: " << Shown(c);
    }
}

TEST(WebOptions, ParametersAreCheckedAsTheCommandLineAndFilesFoldersAndToolsAreRefused) {
    ExpectLines({
        {{"--seed", "7", "--now", "2026-12-23T09:00:00Z", "--ads", "off", "--notifications", "denied"}, true, ""},
        {{"--screen", "1170x2532@480", "--safe-area", "0,102,1170,2322", "--games", "off"}, false, ""},
        {{"--ads=off", "--notifications=denied", "--cross-url=http://127.0.0.1:8080"}, false, ""},
        {{"--seed", "abc"}, true, "--seed needs a non-negative integer, got \"abc\""},
        {{"--ads", "colour=red"}, false, "--ads: unknown key \"colour\" (see --help)"},
        {{"--ads", "fill=50,delay=soon"}, false, "--ads delay needs seconds 0-600 or never, got \"soon\""},
        {{"--data-dir", "/tmp/x"}, false, "--data-dir is not an option of the browser game"},
        {{"--cache-dir", "/tmp/x"}, false, "--cache-dir is not an option of the browser game"},
        {{"--headless"}, false, "--headless is not an option of the browser game"},
        {{"--frames", "10"}, false, "--frames is not an option of the browser game"},
        {{"--dump-store"}, false, "--dump-store is not an option of the browser game"},
        {{"--backup", "/tmp/save.sqlite3"}, false, "--backup is not an option of the browser game"},
        {{"--script", "/tmp/play.txt"}, false, "--script is not an option of the browser game"},
        {{"--screenshot", "shot.png"}, false, "--screenshot is not an option of the browser game"},
        {{"--dump-scene", "scene.json"}, false, "--dump-scene is not an option of the browser game"},
        {{"--list-notifications"}, false, "--list-notifications is not an option of the browser game"},
        {{"--deliver-notifications"}, false, "--deliver-notifications is not an option of the browser game"},
        {{"--version"}, false, "--version is not an option of the browser game"},
        {{"--help"}, false, "--help is not an option of the browser game"},
        {{"-h"}, false, "--help is not an option of the browser game"},
        // Refused before anything is said of the way it was given.
        {{"--headless=1"}, false, "--headless is not an option of the browser game"},
        {{"--frames"}, true, "--frames is not an option of the browser game"},
    });
}

// The address bar is the player's: the seed and the clock would replay a winning first spin
// or a day's gifts at every visit, so they are taken only when the page is opened for a test.
TEST(WebOptions, TheSeedAndTheClockAreTakenOnlyForATest) {
    const std::string seedRefused = "--seed is not an option of the browser game, only of its tests";
    const std::string nowRefused = "--now is not an option of the browser game, only of its tests";
    ExpectLines({
        {{"--seed", "34"}, false, seedRefused},
        {{"--seed=34"}, false, seedRefused},
        {{"--seed"}, false, seedRefused},
        {{"--seed", "abc"}, false, seedRefused},
        {{"--ads", "off", "--seed", "7"}, false, seedRefused},
        {{"--now", "2026-12-24T09:00:00Z"}, false, nowRefused},
        {{"--now=2026-12-24T10:00:00+01:00"}, false, nowRefused},
        {{"--seed", "34"}, true, ""},
        {{"--now", "2026-12-24T09:00:00Z"}, true, ""},
    });
    const WebOptionsResult tested = ParseWebOptions({"--seed", "34", "--now", "2026-12-24T10:00:00+01:00"}, true);
    ASSERT_EQ(tested.error, "");
    EXPECT_EQ(tested.options.seed, 34u);
    EXPECT_EQ(tested.options.now, platform::ParseIsoUtc("2026-12-24T09:00:00Z"));
}

// Whatever folder is named, also the one the browser would have used anyway, and also none.
TEST(WebOptions, TheFoldersAreRefusedWhateverTheirValue) {
    const std::string dataRefused = "--data-dir is not an option of the browser game";
    const std::string cacheRefused = "--cache-dir is not an option of the browser game";
    ExpectLines({
        {{"--data-dir", DefaultDataDir().string()}, false, dataRefused},
        {{"--data-dir=" + DefaultDataDir().string()}, true, dataRefused},
        {{"--data-dir="}, false, dataRefused},
        {{"--data-dir"}, false, dataRefused},
        {{"--cache-dir", DefaultCacheDir().string()}, false, cacheRefused},
        {{"--cache-dir=" + DefaultCacheDir().string()}, true, cacheRefused},
        {{"--cache-dir="}, false, cacheRefused},
        {{"--cache-dir"}, true, cacheRefused},
    });
}

// A value is read whole: a NUL in it cuts nothing (the rest would have been accepted), and a
// value with any control character is refused with the value shown escaped.
TEST(WebOptions, AValueWithAControlCharacterIsRefused) {
    ExpectLines({
        {{"--seed", std::string("7\0junk", 6)}, true, "--seed takes no control characters, got \"7\\x00junk\""},
        {{std::string("--seed=7\0", 9)}, true, "--seed takes no control characters, got \"7\\x00\""},
        {{"--cross-url", std::string("http://127.0.0.1:1\0javascript:alert(1)", 38)}, false,
         "--cross-url takes no control characters, got \"http://127.0.0.1:1\\x00javascript:alert(1)\""},
        {{"--ads", "off\n"}, false, "--ads takes no control characters, got \"off\\n\""},
        {{"--ads=fill=50,\tdelay=2"}, false, "--ads takes no control characters, got \"fill=50,\\tdelay=2\""},
        {{"--notifications", "denied\x7f"}, false, "--notifications takes no control characters, got \"denied\\x7F\""},
        {{"--games", "off\xc2\x85"}, false, "--games takes no control characters, got \"off\\u0085\""},
        {{"--screen", "\x1b[2J390x844"}, false, "--screen takes no control characters, got \"\\x1B[2J390x844\""},
        // Characters that are no controls reach the option's own check, shown escaped there.
        {{"--ads", "fill=5\xe2\x80\xae" "0"}, false, "--ads fill needs a percentage 0-100, got \"5\\u202E0\""},
        {{"--games", "\xc2\xa0off"}, false, "--games takes only off, got \"\xc2\xa0off\""},
    });
}

// The page's line points to no --help: the browser has none.
TEST(WebOptions, PageLinesPointToNoHelp) {
    const std::vector<Case> cases = {
        {{"--lang", "fr"}, false, "unknown option \"--lang\""},
        {{"--ads", ""}, false, "--ads needs off or KEY=VALUE,..."},
        {{"--ads", "colour=red"}, false, "--ads: unknown key \"colour\""},
        {{"--seed", "abc"}, true, "--seed needs a non-negative integer, got \"abc\""},
    };
    for (const Case& c : cases) EXPECT_EQ(PageLine(ParseWebOptions(c.args, c.testing).error), c.error) << Shown(c);
}

TEST(WebOptions, GoodParametersReachTheGame) {
    const WebOptionsResult r =
        ParseWebOptions({"--seed", "7", "--screen", "1170x2532@480", "--notifications", "denied"}, true);
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.options.seed, 7u);
    EXPECT_EQ(r.options.screenWidth, 1170);
    EXPECT_EQ(r.options.screenHeight, 2532);
    EXPECT_EQ(r.options.notifications, NotificationChoice::Denied);
    const WebOptionsResult played = ParseWebOptions({"--screen=390x844@160", "--ads=off"}, false);
    ASSERT_EQ(played.error, "");
    EXPECT_FALSE(played.options.seed.has_value());
    EXPECT_FALSE(played.options.now.has_value());
    EXPECT_EQ(played.options.screenWidth, 390);
    EXPECT_FALSE(played.options.ads.has_value());  // --ads off
}

}  // namespace

// The page hands over a new screen when its canvas is resized or the phone turned, as the
// command line's two screen options; anything else is refused and the game stays as it was.
TEST(PageScreen, TheTwoScreenOptionsAreTakenAsTheCommandLineChecksThem) {
    struct Case {
        const char* line;
        bool taken;
        ScreenInfo screen;
    };
    const Case cases[] = {
        {"--screen 1170x2532@480", true, {1170, 2532, 0, 0, 1170, 2532, 480}},
        {"--screen 2532x1170@480 --safe-area 141,63,2250,1107", true, {2532, 1170, 141, 63, 2250, 1107, 480}},
        {"--screen 2532x1170@480 --safe-area 141,63,2400,1107", false, {}},  // wider than the screen
        {"--screen 8x8@160", false, {}},
        {"--screen 1170x2532@480 --seed 7", false, {}},
        {"--seed 7 --screen 1170x2532@480", false, {}},
        {"--screen", false, {}},
        {"", false, {}},
        {"--screen 1170x2532@480 --safe-area", false, {}},
    };
    for (const Case& c : cases) {
        std::string error;
        const std::optional<ScreenInfo> screen = ParsePageScreen(c.line, error);
        EXPECT_EQ(screen.has_value(), c.taken) << c.line << ": " << error;
        EXPECT_EQ(error.empty(), c.taken) << c.line;
        if (!screen || !c.taken) continue;
        EXPECT_EQ(screen->width, c.screen.width) << c.line;
        EXPECT_EQ(screen->height, c.screen.height) << c.line;
        EXPECT_EQ(screen->dpi, c.screen.dpi) << c.line;
        EXPECT_EQ(screen->safeX, c.screen.safeX) << c.line;
        EXPECT_EQ(screen->safeY, c.screen.safeY) << c.line;
        EXPECT_EQ(screen->safeWidth, c.screen.safeWidth) << c.line;
        EXPECT_EQ(screen->safeHeight, c.screen.safeHeight) << c.line;
    }
}
