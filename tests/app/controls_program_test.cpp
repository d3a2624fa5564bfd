// The window's keys through the program: a script's `key` goes where the window's keys go.
// Escape answers the first start's questions as their dismissive buttons would, closes what is
// open, and on the bare machine ends the run with what that frame wrote stored.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "StoreFiles.h"
#include "TestSupport.h"

using testsupport::ReadFile;

namespace {

bool Shows(const std::string& dump, const std::string& name) {
    return dump.find("\"name\": \"" + name + "\"") != std::string::npos;
}

}  // namespace

TEST(KeysThroughTheProgram, EscapeClosesWhatIsOnTopAndOnTheBareMachineEndsTheRunWithItsFrameStored) {
    testsupport::TempDir dir;
    const auto script = dir.path() / "keys.txt";
    const auto open = dir.path() / "open.json", closed = dir.path() / "closed.json";
    std::ofstream(script) << "key Escape\n"  // the notifications question: not allowed
                             "frames 2\n"
                             "key Escape\n"  // the consent form over the machine: refused
                             "tap SettingButton\n"
                             "frames 1\n"
                             "dump " << open.string() << "\n"
                             "key Escape\n"  // the settings popup
                             "frames 2\n"
                             "dump " << closed.string() << "\n"
                             "tap Bet Button\n"
                             "key Escape\n"  // the bare machine: the run ends here
                             "tap Bet Button\n"
                             "frames 100000\n";
    const auto r = testsupport::Run(std::string(VORTALUX_BINARY) + " --headless --seed 1 --now 2026-12-23T09:00:00Z" +
                                    " --data-dir " + testsupport::Quote(dir.str()) + " --script " +
                                    testsupport::Quote(script.string()));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("script line"), std::string::npos) << r.err;  // every key and tap found its place
    EXPECT_NE(r.err.find("notifications: the player did not allow notifications"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(dir.path() / "test-ad-network.txt").rfind("consent=refused\n", 0), 0u);

    EXPECT_TRUE(Shows(ReadFile(open), "SettingBG"));
    const std::string after = ReadFile(closed);
    EXPECT_FALSE(Shows(after, "SettingBG"));
    EXPECT_FALSE(Shows(after, "ConsentForm"));
    EXPECT_FALSE(Shows(after, "Notification Permission"));
    // The bet stepped in the frame of the last Escape is stored; the tap after it never ran.
    EXPECT_EQ(testsupport::ReadStore(dir.str(), {"Bet"}).at("Bet"), "4");
}

TEST(KeysThroughTheProgram, KeysAndButtonsThatStandForNothingAreReportedAndACoveredTapNamesItsCover) {
    testsupport::TempDir dir;
    const auto script = dir.path() / "keys.txt";
    std::ofstream(script) << "key F7\npad guide\nkey\ntap Spin Button\nquit\n";
    const auto r = testsupport::Run(std::string(VORTALUX_BINARY) + " --headless --data-dir " +
                                    testsupport::Quote(dir.str()) + " --script " + testsupport::Quote(script.string()));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("script line 1: key \"F7\" does nothing in the game"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("script line 2: pad \"guide\" does nothing in the game"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("script line 3: key needs a name"), std::string::npos) << r.err;
    // The first start asks about notifications over the machine: the spin button is not pressed.
    EXPECT_NE(r.err.find("script line 4: \"Spin Button\" is covered by \"Notification Permission\": not pressed"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(testsupport::ReadStore(dir.str(), {"PlayCount"}).count("PlayCount"), 0u);
}
