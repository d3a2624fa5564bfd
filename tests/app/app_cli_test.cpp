/*
 * Runs the built game as a separate process and judges it by its exit status, its output and the
 * files it leaves in the data folder. Tests that need a data folder make their own TempDir, so
 * they don't affect each other, while several runs within a test share the folder to show what a
 * later start finds. The stored entries are read by running the game once more with --dump-store.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "TestSupport.h"

using testsupport::Quote;
using testsupport::TempDir;

namespace {

std::string Game(const std::string& args) { return std::string(VORTALUX_BINARY) + " " + args; }

// The fixed --now makes the stored times predictable; the tests below compare them literally.
std::string Headless(const TempDir& dir, const std::string& more = "") {
    return Game("--headless --data-dir " + Quote(dir.str()) + " --now 2026-12-23T09:00:00Z " + more);
}

// Pulls "key": "value" pairs out of the store dump.
std::map<std::string, std::string> DumpedStore(const TempDir& dir) {
    auto r = testsupport::Run(Game("--data-dir " + Quote(dir.str()) + " --dump-store"));
    EXPECT_EQ(r.status, 0) << r.err;
    std::map<std::string, std::string> entries;
    // Group 2 is the value with its quotes, group 3 the text inside them. A bare null therefore
    // becomes "<null>", while the string "null" keeps its quotes in group 2 and stays an ordinary
    // value.
    std::regex pair("\"([^\"]+)\": (\"([^\"]*)\"|null)");
    for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), pair); it != std::sregex_iterator(); ++it)
        entries[(*it)[1]] = (*it)[2] == "null" ? "<null>" : (*it)[3].str();
    return entries;
}

}  // namespace

TEST(CommandLine, BadOptionsFailWithOneLineAndStatusTwo) {
    // Covers an unknown option, missing values, and values of the wrong kind or range. 2026-02-30
    // has the right form but is no date.
    const char* cases[] = {"--bogus", "--seed", "--seed -3", "--seed abc", "--frames x", "--frames -1",
                           "--now yesterday", "--now 2026-02-30T00:00:00Z", "--data-dir"};
    for (const char* args : cases) {
        auto r = testsupport::Run(Game(args));
        EXPECT_EQ(r.status, 2) << args;
        // Counts line ends, so a message without its closing newline fails too.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << args << ": " << r.err;
        EXPECT_TRUE(r.out.empty()) << args;
    }
}

TEST(CommandLine, HelpAndVersion) {
    auto help = testsupport::Run(Game("--help"));
    EXPECT_EQ(help.status, 0);
    for (const char* option : {"--data-dir", "--seed", "--now", "--headless", "--frames", "--dump-store", "--version"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    auto version = testsupport::Run(Game("--version"));
    EXPECT_EQ(version.status, 0);
    // The version is written out here and has to change with the game's.
    EXPECT_EQ(version.out, "VORTALUX 1.2.1\n");
}

TEST(HeadlessRun, AFirstStartWritesItsEntriesAndASecondStartCountsOn) {
    TempDir dir;
    auto first = testsupport::Run(Headless(dir, "--frames 5"));
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "prefs.sqlite3"));

    auto entries = DumpedStore(dir);
    // The whole map is compared, so an unexpected extra entry fails as well. From the start at
    // 09:00, hourly lies five minutes ahead and daily an hour.
    EXPECT_EQ(entries, (std::map<std::string, std::string>{
                           {"OpenCount", "1"}, {"daily", "2026-12-23 10:00:00"}, {"hourly", "2026-12-23 09:05:00"}}));

    ASSERT_EQ(testsupport::Run(Headless(dir, "--frames 1")).status, 0);
    entries = DumpedStore(dir);
    EXPECT_EQ(entries["OpenCount"], "2");
    EXPECT_EQ(entries["hourly"], "2026-12-23 09:05:00");  // fixed by the first start
}

TEST(HeadlessRun, AnUnreadableDatabaseIsMovedAsideAndTheGameStartsFresh) {
    TempDir dir;
    {
        // The inner block closes the stream, so the bytes are in the file before the game opens
        // it.
        std::ofstream junk(dir.path() / "prefs.sqlite3", std::ios::binary);
        junk << "this is not a database, just some bytes that were left here" << std::string(4096, 'x');
    }
    auto r = testsupport::Run(Headless(dir, "--frames 2"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("prefs.sqlite3"), std::string::npos) << r.err;  // it says so in the log

    int asides = 0;
    for (auto& f : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = f.path().filename().string();
        // The dot after sqlite3 leaves out the new prefs.sqlite3 that the game makes in the same
        // folder.
        if (name.rfind("prefs.sqlite3.", 0) == 0 && name.find("corrupt") != std::string::npos) {
            ++asides;
            std::ifstream in(f.path());
            std::string head;
            std::getline(in, head);
            // The junk has no line break, so getline reads all of it; rfind from position 0 tests
            // for the beginning only.
            EXPECT_EQ(head.rfind("this is not a database", 0), 0u);  // moved, never rewritten
        }
    }
    EXPECT_EQ(asides, 1);
    // A count of 1 shows that a new store was begun.
    EXPECT_EQ(DumpedStore(dir)["OpenCount"], "1");
}

// The libraries of the promotion's requests and of the desktop's notifications are loaded
// when first used: a start that uses neither does not load them (the loader lists every file
// it maps with LD_DEBUG=files).
TEST(HeadlessRun, AStartThatFetchesAndShowsNothingLoadsNeitherLibcurlNorLibnotify) {
    TempDir dir;
    // The loader writes its list to standard error, so it arrives in run.err.
    auto run = testsupport::Run("LD_DEBUG=files " + Headless(dir, "--frames 3"));
    ASSERT_EQ(run.status, 0) << run.err;
    // Without this check the two below would also pass on an empty list.
    ASSERT_NE(run.err.find("file=libSDL2"), std::string::npos) << "the loader listed no files";
    EXPECT_EQ(run.err.find("file=libcurl"), std::string::npos);
    EXPECT_EQ(run.err.find("file=libnotify"), std::string::npos);
}
