// Edges of the command line and of scripts: each is one clear line and status 2, or inside a
// script a reported bad line after which the script goes on.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "TestSupport.h"

using testsupport::Quote;
using testsupport::TempDir;
namespace fs = std::filesystem;

namespace {

// "{dir}" is replaced in the message as well as in the arguments, since the folder's name is known
// only at run time.
struct Case {
    std::string args;     // after --headless --data-dir DIR; "{dir}" stands for the test's folder
    int status;
    std::string message;  // a line of standard error that says what is wrong
};

std::string Expand(std::string text, const std::string& dir) {
    // Replaces one placeholder per round, searching from the start each time. It ends because the
    // folder's path doesn't contain "{dir}" itself.
    for (size_t at; (at = text.find("{dir}")) != std::string::npos;) text.replace(at, 5, dir);
    return text;
}

}  // namespace

TEST(CommandLineEdges, EachIsOneClearLineAndStatusTwoOrAReportedScriptLine) {
    TempDir work;
    const std::string dir = work.str();
    fs::create_directories(work.path() / "folder");
    ASSERT_EQ(mkfifo((work.path() / "fifo").c_str(), 0600), 0);
    {
        std::ofstream big(work.path() / "big.txt");
        const std::string line(1023, '#');
        for (int i = 0; i < 17 * 1024; ++i) big << line << '\n';
    }
    auto script = [&](const std::string& name, const std::string& line) {
        std::ofstream(work.path() / name) << Expand(line, dir) << "\ndump " << (work.path() / (name + ".json")).string() << "\n";
        return "--script " + Quote((work.path() / name).string());
    };

    const std::vector<Case> cases = {
        // command lines
        {"--safe-area 1,0,2147483647,100", 2, "vortalux: --safe-area must lie inside the 640x1136 screen"},
        {"--now 1677-06-01T00:00:00Z", 2, "vortalux: --now needs a year from 1700 to 2199, got \"1677-06-01T00:00:00Z\""},
        {"--now 2262-06-01T00:00:00Z", 2, "vortalux: --now needs a year from 1700 to 2199, got \"2262-06-01T00:00:00Z\""},
        {"--screen 16384x16384", 2, "vortalux: --screen needs WxH or WxH@DPI in pixels, 16 to 16384 a side and at most 4096x4096 in all, e.g. 1080x2400@420, got \"16384x16384\""},
        // a value from outside is shown escaped and cut, with its length
        {"--games " + Quote("\x1b[2Jon"), 2, "vortalux: --games takes only off, got \"\\x1B[2Jon\""},
        {"--seed " + std::string(100000, '9') + "x", 2,
         "vortalux: --seed needs a non-negative integer, got \"" + std::string(200, '9') + "…\" (100001 bytes)"},
        {"--screenshot {dir}/missing/shot.png", 2, "vortalux: --screenshot: no folder {dir}/missing"},
        {"--dump-scene {dir}/missing/scene.json", 2, "vortalux: --dump-scene: no folder {dir}/missing"},
        {"--script /dev/zero", 2, "vortalux: script /dev/zero is not a regular file"},
        {"--script {dir}/fifo", 2, "vortalux: script {dir}/fifo is not a regular file"},
        {"--script {dir}/folder", 2, "vortalux: script {dir}/folder is not a regular file"},
        {"--script {dir}/big.txt", 2, "vortalux: script {dir}/big.txt is larger than 16 MiB"},
        {"--script {dir}/none.txt", 2, "vortalux: cannot read script {dir}/none.txt: No such file or directory"},
        {"--screenshot /dev/full", 2, "vortalux: could not write screenshot /dev/full"},
        // a time says its zone; an address has a host; frames are bounded as a script's wait is
        {"--now 2026-12-23T09:00:00", 2, "vortalux: --now needs a time with Z or a +hh:mm or -hh:mm offset, like 2026-12-23T09:00:00Z, got \"2026-12-23T09:00:00\""},
        {"--now=2026-12-23T09:00:00+0100", 2, "vortalux: --now needs a time with Z or a +hh:mm or -hh:mm offset, like 2026-12-23T09:00:00Z, got \"2026-12-23T09:00:00+0100\""},
        {"--now 2026-12-23T09:00:00+24:00", 2, "vortalux: --now needs a time with Z or a +hh:mm or -hh:mm offset, like 2026-12-23T09:00:00Z, got \"2026-12-23T09:00:00+24:00\""},
        {"--now 2199-12-31T23:30:00-01:00", 2, "vortalux: --now needs a year from 1700 to 2199 also in UTC, got \"2199-12-31T23:30:00-01:00\""},
        {"--now 1700-01-01T00:30:00+01:00", 2, "vortalux: --now needs a year from 1700 to 2199 also in UTC, got \"1700-01-01T00:30:00+01:00\""},
        {"--cross-url http://", 2, "vortalux: --cross-url needs an http:// or https:// address with a host, got \"http://\""},
        {"--cross-url https:///cross", 2, "vortalux: --cross-url needs an http:// or https:// address with a host, got \"https:///cross\""},
        {"--cross-url http://:8080", 2, "vortalux: --cross-url needs an http:// or https:// address with a host, got \"http://:8080\""},
        {"--cross-url=http://example.com:99999", 2, "vortalux: --cross-url needs an http:// or https:// address with a host, got \"http://example.com:99999\""},
        {"--frames 2147483648", 2, "vortalux: --frames needs a count from 0 to 5184000, got \"2147483648\""},
        {"--frames=5184001", 2, "vortalux: --frames needs a count from 0 to 5184000, got \"5184001\""},
        {"--headless=yes", 2, "vortalux: --headless takes no value"},
        // script lines: reported, and the script goes on to its next line
        {script("huge.txt", "wait 1e308"), 0, "vortalux: script line 1: wait needs seconds from 0 to 86400, got \"1e308\""},
        {script("inf.txt", "wait inf"), 0, "vortalux: script line 1: wait needs seconds from 0 to 86400, got \"inf\""},
        {script("nan.txt", "wait nan"), 0, "vortalux: script line 1: wait needs seconds from 0 to 86400, got \"nan\""},
        {script("full.txt", "screenshot /dev/full"), 0, "vortalux: script line 1: could not write screenshot /dev/full"},
        {script("nofolder.txt", "screenshot {dir}/missing/a.png"), 0, "vortalux: script line 1: could not write screenshot {dir}/missing/a.png"},
        {script("frames.txt", "frames 2147483648"), 0, "vortalux: script line 1: frames needs a count from 0 to 5184000, got \"2147483648\""},
        // a byte-order mark before the first line is no part of its command
        {script("bom.txt", "\xEF\xBB\xBFwait 1e308"), 0, "vortalux: script line 1: wait needs seconds from 0 to 86400, got \"1e308\""},
    };
    for (const Case& c : cases) {
        const std::string args = Expand(c.args, dir);
        SCOPED_TRACE(args);
        const auto r = testsupport::Run(std::string(VORTALUX_BINARY) + " --headless --now 2026-12-23T09:00:00Z --data-dir " +
                                        Quote((work.path() / "data").string()) + " " + args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(("\n" + r.err).find("\n" + Expand(c.message, dir) + "\n"), std::string::npos) << r.err;
        if (c.status == 2 && r.err.rfind("vortalux:", 0) == 0) {
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        }
    }
    EXPECT_FALSE(fs::exists(work.path() / "missing"));  // no folder made for a picture
    for (const char* name : {"huge.txt", "inf.txt", "nan.txt", "full.txt", "nofolder.txt", "frames.txt", "bom.txt"})
        EXPECT_TRUE(fs::exists(work.path() / (std::string(name) + ".json"))) << name << ": the script stopped";
}

TEST(CommandLineEdges, ATimeWithAnOffsetIsTheSameMomentAsItsUtcForm) {
    // Two first starts, one told the time in UTC and one the same moment an hour east and
    // one west: the same seed stores the same game, gift times included.
    TempDir work;
    std::vector<std::string> dumps;
    for (const char* now : {"2026-12-23T09:00:00Z", "2026-12-23T10:00:00+01:00", "2026-12-23T08:00:00-01:00"}) {
        SCOPED_TRACE(now);
        const std::string data = Quote((work.path() / now).string());
        const auto run = testsupport::Run(std::string(VORTALUX_BINARY) + " --headless --seed 5 --frames 30 --now " + now +
                                          " --data-dir " + data);
        ASSERT_EQ(run.status, 0) << run.err;
        const auto dump = testsupport::Run(std::string(VORTALUX_BINARY) + " --dump-store --data-dir " + data);
        ASSERT_EQ(dump.status, 0) << dump.err;
        dumps.push_back(dump.out);
    }
    EXPECT_NE(dumps[0].find("2026-12-23 10:00:00"), std::string::npos) << "the hourly gift, an hour on: " << dumps[0];
    EXPECT_EQ(dumps[1], dumps[0]);
    EXPECT_EQ(dumps[2], dumps[0]);
}
