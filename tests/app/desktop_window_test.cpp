// The game in a window (SDL's dummy video driver stands in for a screen): the window opens at
// its remembered size or full screen, remembers them in the desktop's settings file, and logs
// to the state folder's log file beside standard error. Headless runs write neither.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <regex>
#include <string>
#include <thread>

#include "StoreFiles.h"
#include "TestSupport.h"

using testsupport::PngSize;
using testsupport::ReadFile;
using testsupport::Quote;
using testsupport::TempDir;
namespace fs = std::filesystem;

namespace {

// One user's desktop: its config and state folders, a saved game.
struct Desktop {
    TempDir home;
    fs::path config() const { return home.path() / "config"; }
    fs::path state() const { return home.path() / "state"; }
    fs::path settingsFile() const { return config() / "vortalux" / "desktop.conf"; }
    fs::path logFile() const { return state() / "vortalux" / "vortalux.log"; }
    void WriteSettings(const std::string& text) const {
        fs::create_directories(settingsFile().parent_path());
        std::ofstream(settingsFile(), std::ios::binary) << text;
    }
    testsupport::RunResult Play(const std::string& how) const {
        return testsupport::Run("XDG_CONFIG_HOME=" + Quote(config().string()) + " XDG_STATE_HOME=" +
                                Quote(state().string()) + " SDL_AUDIODRIVER=dummy timeout 120 " + VORTALUX_BINARY +
                                " " + how + " --seed 7 --ads off --notifications off --data-dir " +
                                Quote((home.path() / "data").string()) + " --cache-dir " +
                                Quote((home.path() / "cache").string()) + " --screenshot " +
                                Quote((home.path() / "shot.png").string()));
    }
    testsupport::RunResult PlayInWindow() const { return Play("--frames 3"); }
    std::pair<uint32_t, uint32_t> ShotSize() const { return PngSize(ReadFile(home.path() / "shot.png")); }
};

}  // namespace

TEST(DesktopWindowRun, OpensAtItsRememberedSizeAndRemembersIt) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    Desktop desktop;
    auto first = desktop.PlayInWindow();
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(desktop.ShotSize(), (std::pair<uint32_t, uint32_t>{450, 799}));  // the 640 × 1136 phone scaled to fit 450 × 800
    EXPECT_EQ(ReadFile(desktop.settingsFile()), "fullscreen=0\nwindow=450x799\n");

    desktop.WriteSettings("fullscreen=0\nwindow=300x500\n");
    auto second = desktop.PlayInWindow();
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(desktop.ShotSize(), (std::pair<uint32_t, uint32_t>{300, 500}));
    EXPECT_EQ(ReadFile(desktop.settingsFile()), "fullscreen=0\nwindow=300x500\n");

    // Full screen at the next start, the window's size kept for when it leaves full screen.
    desktop.WriteSettings("fullscreen=1\nwindow=300x500\n");
    auto third = desktop.PlayInWindow();
    ASSERT_EQ(third.status, 0) << third.err;
    EXPECT_EQ(desktop.ShotSize(), (std::pair<uint32_t, uint32_t>{1024, 768}));  // the dummy screen
    EXPECT_EQ(ReadFile(desktop.settingsFile()), "fullscreen=1\nwindow=300x500\n");
    unsetenv("SDL_VIDEODRIVER");
}

// The line of an element tree's dump for the first element of that name: its position, scale
// and size (its children are on lines of their own).
std::string DumpLine(const std::string& dump, const std::string& name) {
    const size_t at = dump.find("{\"name\": \"" + name + "\"");
    return at == std::string::npos ? "no " + name : dump.substr(at, dump.find('\n', at) - at);
}

// A window without --screen plays at its own size: laid out as a game started headless on a
// screen of the window's pixels, from the start and after it goes full screen (the dummy
// screen, 1024 × 768) or back, also in the middle of a spin, which lands and is paid. With
// --screen the window shows that screen whatever its size.
TEST(DesktopWindowRun, AWindowIsLaidOutForItsOwnSizeAndFollowsItUnlessAScreenIsGiven) {
    struct Case {
        const char* what;
        const char* settings;
        const char* options;
        const char* script;
        const char* laidOutAs;  // the headless run's --screen
    } cases[] = {
        {"a remembered size", "fullscreen=0\nwindow=300x500\n", "", "frames 3\nquit\n", "300x500"},
        {"full screen in a spin", "fullscreen=0\nwindow=450x799\n", "", "tap Spin Button\nframes 20\nkey F11\nwait 6\nquit\n",
         "1024x768"},
        {"full screen and back", "fullscreen=0\nwindow=300x500\n", "", "key F11\nframes 5\nkey F11\nframes 5\nquit\n",
         "300x500"},
        {"a screen asked for", "fullscreen=0\nwindow=450x799\n", "--screen 1080x2400 ", "key F11\nframes 5\nquit\n",
         "1080x2400"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Desktop desktop;
        desktop.WriteSettings(c.settings);
        const fs::path script = desktop.home.path() / "play.txt", windowDump = desktop.home.path() / "window.json",
                       headlessDump = desktop.home.path() / "headless.json";
        std::ofstream(script) << c.script;
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        auto window = desktop.Play(std::string(c.options) + "--script " + Quote(script.string()) + " --dump-scene " +
                                   Quote(windowDump.string()));
        unsetenv("SDL_VIDEODRIVER");
        ASSERT_EQ(window.status, 0) << window.err;
        auto started = testsupport::Run(std::string("timeout 120 ") + VORTALUX_BINARY + " --headless --frames 3 --seed 7 --ads off" +
                                        " --notifications off --screen " + c.laidOutAs + " --data-dir " +
                                        Quote((desktop.home.path() / "headless").string()) + " --dump-scene " +
                                        Quote(headlessDump.string()));
        ASSERT_EQ(started.status, 0) << started.err;
        const std::string shown = ReadFile(windowDump), expected = ReadFile(headlessDump);
        for (const char* name : {"BG", "Machine", "SettingButton", "Spin Button", "Paytable Area"})
            EXPECT_EQ(DumpLine(shown, name), DumpLine(expected, name)) << name;
        if (std::string(c.script).find("Spin") != std::string::npos) {
            EXPECT_EQ(testsupport::ReadStore((desktop.home.path() / "data").string(), {"PlayCount"}).at("PlayCount"), "1")
                << "the spin lands and is paid";
        }
    }
}

TEST(DesktopWindowRun, ARememberedSizeBeyondTheScreenOpensAtTheDefaultAndIsNotKept) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);  // a 1024 × 768 screen
    const struct {
        const char* remembered;
        std::pair<uint32_t, uint32_t> opened;
        const char* kept;
        bool said;
    } rows[] = {
        {"window=2000x700\n", {450, 799}, "fullscreen=0\nwindow=450x799\n", true},
        {"window=16384x16384\n", {450, 799}, "fullscreen=0\nwindow=450x799\n", false},  // not even read
        {"window=1024x768\n", {1024, 768}, "fullscreen=0\nwindow=1024x768\n", false},    // the screen's own
        {"window=450x799\n", {450, 799}, "fullscreen=0\nwindow=450x799\n", false},      // the default, though higher
        {"window=400x790\n", {400, 790}, "fullscreen=0\nwindow=400x790\n", false},      // within the default
        {"window=450x800\n", {450, 799}, "fullscreen=0\nwindow=450x799\n", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.remembered);
        Desktop desktop;
        desktop.WriteSettings(row.remembered);
        auto r = desktop.PlayInWindow();
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(desktop.ShotSize(), row.opened);
        EXPECT_EQ(ReadFile(desktop.settingsFile()), row.kept);
        EXPECT_EQ(r.err.find("is larger than the largest screen (1024x768): opening at the default") != std::string::npos,
                  row.said)
            << r.err;
    }
    unsetenv("SDL_VIDEODRIVER");
}

TEST(DesktopWindowRun, ASettingsFileThatIsNoSmallRegularFileIsPassedOver) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    Desktop desktop;
    fs::create_directories(desktop.settingsFile().parent_path());
    ASSERT_EQ(::mkfifo(desktop.settingsFile().c_str(), 0600), 0);  // reading it would block the start
    auto r = desktop.PlayInWindow();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(desktop.ShotSize(), (std::pair<uint32_t, uint32_t>{450, 799}));
    ASSERT_TRUE(fs::is_regular_file(desktop.settingsFile()));  // replaced by a good one
    EXPECT_EQ(ReadFile(desktop.settingsFile()), "fullscreen=0\nwindow=450x799\n");
    unsetenv("SDL_VIDEODRIVER");
}

TEST(DesktopWindowRun, TheWindowLogsToTheStateFolderBesideStandardError) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    Desktop desktop;
    auto r = desktop.PlayInWindow();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("[vortalux] first frame after"), std::string::npos) << r.err;
    const std::string log = ReadFile(desktop.logFile());
    EXPECT_NE(log.find("Z first frame after"), std::string::npos) << log;
    auto again = desktop.PlayInWindow();
    ASSERT_EQ(again.status, 0) << again.err;
    const std::string both = ReadFile(desktop.logFile());
    EXPECT_GT(both.size(), log.size());  // appended
    EXPECT_EQ(both.compare(0, log.size(), log), 0);
    unsetenv("SDL_VIDEODRIVER");
}

// A second start on the same saved game is refused before it opens the log: the running
// game's log, full and about to be moved aside, stays exactly as it is.
TEST(DesktopWindowRun, ARefusedStartLeavesTheRunningGamesLogAlone) {
    Desktop desktop;
    const fs::path script = desktop.home.path() / "long.txt";
    std::ofstream(script) << "wait 86400\n";
    const std::string env = "XDG_CONFIG_HOME=" + Quote(desktop.config().string()) +
                            " XDG_STATE_HOME=" + Quote(desktop.state().string()) +
                            " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy";
    const pid_t first = testsupport::Spawn(
        {"/bin/sh", "-c",
         "exec env " + env + " " + VORTALUX_BINARY + " --seed 7 --ads off --notifications off --data-dir " +
             Quote((desktop.home.path() / "data").string()) + " --script " + Quote(script.string())},
        "/dev/null", (desktop.home.path() / "first.err").string());
    bool playing = false;
    for (int i = 0; i < 6000 && !(playing = ReadFile(desktop.logFile()).find("first frame after") != std::string::npos); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(playing) << ReadFile(desktop.home.path() / "first.err");
    // The running game is held still (its lock stays held), so every change to its log while
    // the second start runs can only come from that start.
    ASSERT_EQ(kill(first, SIGSTOP), 0);
    std::ofstream(desktop.logFile(), std::ios::app) << std::string(256 * 1024, '.') << "\n";  // full
    const std::string log = ReadFile(desktop.logFile());

    auto second = desktop.PlayInWindow();
    EXPECT_EQ(second.status, 1) << second.err;
    EXPECT_NE(second.err.find("VORTALUX is already running with this saved game"), std::string::npos) << second.err;
    EXPECT_FALSE(fs::exists(desktop.logFile().string() + ".1"));
    EXPECT_TRUE(ReadFile(desktop.logFile()) == log);

    kill(first, SIGCONT);
    kill(first, SIGTERM);
    EXPECT_EQ(testsupport::Wait(first), 0);
}

// SDL has no bridge to a screen reader: what the game says aloud goes to the window's log at
// info level, once the reels have stopped. A headless run says nothing.
TEST(DesktopWindowRun, TheWindowsLogSaysTheSpinsResultAndTheCredit) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    Desktop desktop;
    const fs::path script = desktop.home.path() / "spin.txt";
    std::ofstream(script) << "tap Spin Button\nwait 4\nquit\n";
    auto r = desktop.Play("--script " + Quote(script.string()));
    ASSERT_EQ(r.status, 0) << r.err;
    // The stored credit, its thousands grouped as the game says them.
    std::string credit = testsupport::ReadStore((desktop.home.path() / "data").string(), {"Credit"}).at("Credit");
    for (size_t at = credit.size(); at > 3; at -= 3) credit.insert(at - 3, ",");
    const std::regex result(R"(Z says: [A-Z][a-z]+( [a-z]+)?, [a-z]+( [a-z]+)?, [a-z]+( [a-z]+)?: (no win|won [0-9,]+ credits? on [0-9]+ lines?)\n)");
    const std::string log = ReadFile(desktop.logFile());
    EXPECT_TRUE(std::regex_search(log, result)) << log;
    EXPECT_NE(log.find("Z says: Credit " + credit + "\n"), std::string::npos) << log;
    EXPECT_NE(r.err.find("[vortalux] says: Credit " + credit + "\n"), std::string::npos) << r.err;
    unsetenv("SDL_VIDEODRIVER");

    auto headless = desktop.Play("--headless --script " + Quote(script.string()));
    ASSERT_EQ(headless.status, 0) << headless.err;
    EXPECT_EQ(headless.err.find("says:"), std::string::npos) << headless.err;
}

TEST(DesktopWindowRun, AHeadlessRunWritesNothingIntoTheDesktopsFolders) {
    Desktop desktop;
    auto r = desktop.Play("--headless --frames 2");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(desktop.ShotSize(), (std::pair<uint32_t, uint32_t>{640, 1136}));
    EXPECT_FALSE(fs::exists(desktop.config()));
    EXPECT_FALSE(fs::exists(desktop.state()));
}

// F11 and Alt+Enter, as a script presses them in the window: full screen and back, each
// change kept at once in the desktop's settings file, never in the saved game.
TEST(DesktopWindowRun, TheFullScreenKeysSwitchAndAreRemembered) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    Desktop desktop;
    const fs::path script = desktop.home.path() / "keys.txt";
    const struct {
        const char* keys;
        std::pair<uint32_t, uint32_t> shot;
        const char* kept;
    } rows[] = {
        {"key F11\n", {1024, 768}, "fullscreen=1\nwindow=450x799\n"},     // the dummy screen
        {"key Alt+Return\n", {450, 799}, "fullscreen=0\nwindow=450x799\n"},  // back to its size
        {"key F11\nkey F11\n", {450, 799}, "fullscreen=0\nwindow=450x799\n"},
    };
    for (const auto& row : rows) {
        std::ofstream(script) << row.keys;
        auto r = desktop.Play("--frames 3 --script " + Quote(script.string()));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.find("does nothing"), std::string::npos) << r.err;
        EXPECT_EQ(desktop.ShotSize(), row.shot) << row.keys;
        EXPECT_EQ(ReadFile(desktop.settingsFile()), row.kept) << row.keys;
    }
    unsetenv("SDL_VIDEODRIVER");
}
