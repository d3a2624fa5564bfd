// The settings popup's store links through the program: the desktop has no store, so it
// says so in the log and opens nothing.
#include <gtest/gtest.h>

#include <fstream>

#include "TestSupport.h"

TEST(StoreLinks, TheDesktopLogsTheStoreAddressesItCannotOpen) {
    testsupport::TempDir dir;
    const auto script = dir.path() / "links.txt";
    std::ofstream(script) << testsupport::FIRST_START_ANSWERS
                          << "tap SettingButton\ntap ReviewButton\ntap MoreGamesButton\nframes 2\n";
    const auto r = testsupport::Run(std::string(VORTALUX_BINARY) + " --headless --seed 1 --data-dir " +
                                    testsupport::Quote(dir.str()) + " --script " + testsupport::Quote(script.string()));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("device: store address market://details?id="), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("device: store address market://search?q=pub:"), std::string::npos) << r.err;
}
