// The test ad network through the program, headless: the consent form of a first start, the
// banner that follows the answer and takes over BANNER_HEIGHT, a second start without the form,
// --ads off, and the --ads settings on the command line.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "TestSupport.h"

using testsupport::ReadFile;
using testsupport::Quote;
using testsupport::TempDir;

namespace {

// The closing quote is part of the search, so a longer name that merely starts the same doesn't
// match. It relies on the dump's single space after the colon.
bool Shows(const std::string& dump, const std::string& name) {
    return dump.find("\"name\": \"" + name + "\"") != std::string::npos;
}

// Runs a script in a headless game on dataDir; its dump commands write dumps/N.json.
struct ScriptRun {
    testsupport::RunResult result;
    // In the order of the dump commands, so dumps[0] belongs to the first.
    std::vector<std::string> dumps;
};
// The data folder belongs to the caller, so two runs can share saved state. The script and its
// dumps live in a folder of this call.
ScriptRun RunScript(const TempDir& data, const std::string& lines, const std::string& args = "") {
    TempDir work;
    std::string script;
    int dumps = 0;
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);) {
        // A line that is just "dump" gets a numbered file, 0.json for the first and 1.json for the
        // second. Other lines pass through unchanged.
        if (line == "dump") line = "dump " + (work.path() / (std::to_string(dumps++) + ".json")).string();
        script += line + "\n";
    }
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk before the game starts.
    std::ofstream(work.path() / "s.txt") << script;
    ScriptRun run;
    // The extra arguments are added unquoted, so one string can hold several options.
    run.result = testsupport::Run(std::string(VORTALUX_BINARY) + " --headless --now 2026-12-23T09:00:00Z --data-dir " +
                                  Quote(data.str()) + " --script " + Quote((work.path() / "s.txt").string()) + " " + args);
    // Read into strings now, since the work folder's object ends with this function.
    for (int i = 0; i < dumps; ++i) run.dumps.push_back(ReadFile(work.path() / (std::to_string(i) + ".json")));
    return run;
}

}  // namespace

TEST(AdsThroughTheProgram, FirstStartAsksForConsentThenShowsTheBannerAndASecondStartDoesNotAsk) {
    TempDir data;
    // The first dump comes before the tap on the consent button, the second two seconds after it.
    // The screen's density matters to the height check below: 50 · 420 / 160 is 131.25, hence 131
    // whole pixels.
    ScriptRun first = RunScript(data, "frames 3\ndump\ntap Consent Button\nwait 2\ndump\nquit\n", "--screen 1080x2400@420");
    ASSERT_EQ(first.result.status, 0) << first.result.err;
    ASSERT_EQ(first.dumps.size(), 2u);
    EXPECT_TRUE(Shows(first.dumps[0], "ConsentForm"));
    EXPECT_TRUE(Shows(first.dumps[0], "Do Not Consent Button"));
    EXPECT_FALSE(Shows(first.dumps[0], "AdBanner"));
    EXPECT_FALSE(Shows(first.dumps[1], "ConsentForm"));
    EXPECT_TRUE(Shows(first.dumps[1], "AdBanner"));
    // 50 dp at 420 dpi is 131 pixels: 1422.22 · 131 / 2400 design units instead of the estimate of 140.
    EXPECT_NE(first.result.err.find("ads: BANNER_HEIGHT 77.63 (estimate 140.00) from a banner of 131 pixels"),
              std::string::npos)
        << first.result.err;
    EXPECT_NE(first.result.err.find("Adapter: vortalux.testads.PartnerNetworkMediationAdapter is initialized."),
              std::string::npos);

    // Same data folder, but no tap in the script: the banner has to come from the answer kept by
    // the first run.
    ScriptRun second = RunScript(data, "frames 3\ndump\nwait 2\ndump\nquit\n", "--screen 1080x2400@420");
    ASSERT_EQ(second.result.status, 0) << second.result.err;
    EXPECT_FALSE(Shows(second.dumps[0], "ConsentForm"));
    EXPECT_TRUE(Shows(second.dumps[1], "AdBanner"));
}

TEST(AdsThroughTheProgram, TheBannerWaitsForTheLoadDelayAndAConsentErrorLeavesTheGameWithoutAds) {
    TempDir data;
    ScriptRun slow = RunScript(data, "frames 3\ntap Consent Button\nwait 2\ndump\nwait 2\ndump\nquit\n",
                         "--ads delay=3,consent=required");
    ASSERT_EQ(slow.result.status, 0) << slow.result.err;
    EXPECT_FALSE(Shows(slow.dumps[0], "AdBanner"));
    EXPECT_TRUE(Shows(slow.dumps[1], "AdBanner"));

    TempDir other;
    // The notifications question comes first; with it answered the bet button is in reach.
    ScriptRun broken =
        RunScript(other, "tap Allow Button\nwait 3\ndump\ntap Bet Button\ndump\nquit\n", "--ads consent=info-error");
    ASSERT_EQ(broken.result.status, 0) << broken.result.err;
    EXPECT_FALSE(Shows(broken.dumps[0], "ConsentForm"));
    EXPECT_FALSE(Shows(broken.dumps[0], "AdBanner"));
    EXPECT_NE(broken.result.err.find("Ad consent information could not be updated"), std::string::npos);
    EXPECT_NE(broken.dumps[1].find("\"text\": \"4\""), std::string::npos);  // the game goes on
}

TEST(AdsThroughTheProgram, AdsOffShowsNoAdElementEver) {
    TempDir data;
    // The second dump comes five seconds later, longer than the two-second wait after which the
    // first test expects its banner.
    ScriptRun run = RunScript(data, "frames 3\ndump\nwait 5\ndump\nquit\n", "--ads off");
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    for (const auto& dump : run.dumps)
        for (const char* name : {"ConsentForm", "AdBanner", "AdFullScreen", "AdClose"}) EXPECT_FALSE(Shows(dump, name)) << name;
    // The first test requires this log line, so its absence here, together with the missing state
    // file, shows that the network was not merely hidden.
    EXPECT_EQ(run.result.err.find("Adapter:"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(data.path() / "test-ad-network.txt"));
}

TEST(AdsThroughTheProgram, BadAdsSettingsFailWithOneLineAndStatusTwo) {
    // Covers a percentage above 100, a word for a number, unknown words and keys, a negative
    // length, a trailing comma and a missing value.
    const char* cases[] = {"--ads fill=200", "--ads delay=soon", "--ads consent=perhaps", "--ads colour=red",
                           "--ads on", "--ads length=-1", "--ads fill=50,", "--ads"};
    for (const char* args : cases) {
        TempDir data;
        // The case goes last, so the bare "--ads" has nothing after it to take as its value. With
        // one frame, a setting that was accepted would end the run instead of keeping it open.
        auto r = testsupport::Run(std::string(VORTALUX_BINARY) + " --headless --frames 1 --data-dir " + Quote(data.str()) +
                                  " " + args);
        EXPECT_EQ(r.status, 2) << args;
        // Counting line ends catches both silence and a message followed by more text.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << args << ": " << r.err;
    }
}

// A bad --ads is a bad command line whatever the run does: the tools that never open an ad
// refuse it too, before they read or make anything in the data folder.
TEST(AdsThroughTheProgram, BadAdsSettingsAreRefusedBeforeAnyOtherWork) {
    for (const std::string run : {"--headless --frames 1", "--dump-store", "--backup copy.sqlite3", "--list-notifications",
                                  "--deliver-notifications"}) {
        TempDir work;
        const std::string data = Quote((work.path() / "data").string());
        auto r = testsupport::Run("cd " + Quote(work.str()) + " && " + VORTALUX_BINARY + " --data-dir " + data +
                                  " --ads colour=red " + run);
        EXPECT_EQ(r.status, 2) << run << ": " << r.err;
        EXPECT_EQ(r.err, "vortalux: --ads: unknown key \"colour\" (see --help)\n") << run;
        EXPECT_FALSE(std::filesystem::exists(work.path() / "data")) << run << ": the data folder was made";
    }
}

TEST(AdsThroughTheProgram, HelpListsTheAdsSettings) {
    auto r = testsupport::Run(std::string(VORTALUX_BINARY) + " --help");
    ASSERT_EQ(r.status, 0);
    // The alternatives are searched as whole strings, so reordering them in the help text fails
    // this test.
    for (const char* key : {"--ads off|KEY=VALUE", "fill=PERCENT", "delay=SECONDS", "length=SECONDS",
                            "consent=required|not-required|info-error|form-error|denied",
                            "privacy=required|not-required|unknown", "video=ok|init-error"})
        EXPECT_NE(r.out.find(key), std::string::npos) << key;
}
