// One version number: the project version in CMakeLists.txt is what both programs print for
// --version, what the settings popup shows as "Ver" and what the review answer is stored under.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "TestSupport.h"
#include "game/save/StoredKeys.h"

namespace {

using testsupport::ReadFile;
using testsupport::Quote;

// "1.2.1" from project(vortalux VERSION 1.2.1 ...).
std::string ProjectVersion() {
    const std::string cmake = ReadFile(std::filesystem::path(VORTALUX_SOURCE_DIR) / "CMakeLists.txt");
    std::smatch m;
    if (!std::regex_search(cmake, m, std::regex(R"(project\(vortalux\s+VERSION\s+([0-9][0-9.]*))"))) return "";
    return m[1];
}

}  // namespace

TEST(OneVersion, TheProgramsThePopupAndTheReviewKeyAllShowTheProjectVersion) {
    const std::string version = ProjectVersion();
    ASSERT_FALSE(version.empty()) << "no project version in CMakeLists.txt";

    const auto game = testsupport::Run(std::string(VORTALUX_BINARY) + " --version");
    EXPECT_EQ(game.status, 0) << game.err;
    EXPECT_EQ(game.out, "VORTALUX " + version + "\n");
    const auto sim = testsupport::Run(Quote(VORTALUX_SIM_BINARY) + " --version");
    EXPECT_EQ(sim.status, 0) << sim.err;
    EXPECT_EQ(sim.out, "vortalux-sim " + version + "\n");

    // The settings popup's version line, as the element tree holds it.
    testsupport::TempDir dir;
    const auto scene = dir.path() / "scene.json";
    const auto script = dir.path() / "settings.txt";
    std::ofstream(script) << testsupport::FIRST_START_ANSWERS << "frames 2\ntap SettingButton\nframes 30\ndump "
                          << scene.string() << "\n";
    const auto run = testsupport::Run(std::string(VORTALUX_BINARY) + " --headless --now 2026-12-23T09:00:00Z --data-dir " +
                                      Quote(dir.str()) + " --script " + Quote(script.string()));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("line"), std::string::npos) << run.err;
    const std::string tree = ReadFile(scene);
    EXPECT_NE(tree.find("\"name\": \"Version\""), std::string::npos) << "no version line in the settings popup";
    EXPECT_NE(tree.find("\"text\": \"Ver " + version + "\""), std::string::npos);

    // The review answer is kept per version.
    EXPECT_EQ(std::string(keys::IS_REVIEW), "isReview" + version);
}
