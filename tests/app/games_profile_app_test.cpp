// The local games profile through the program: signing in from the leaderboard button,
// the silent sign-in of the next start, and what a session of spins leaves unlocked.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "StoreFiles.h"
#include "TestSupport.h"
#include "engine/Input.h"
#include "game/GameHost.h"
#include "game/Utilities.h"
#include "game/services/GPGSIds.h"
#include "game/services/GamesCatalog.h"
#include "platform/games/LocalGamesProfile.h"
#include "platform/store/SettingsStore.h"

using testsupport::ReadFile;
using testsupport::Quote;
using testsupport::TempDir;

namespace {

// Runs the program headless on dir with a script; returns its standard error.
std::string Play(const TempDir& dir, const std::string& script, const std::string& more = "") {
    // The stream is a temporary that closes at the end of its statement, so the whole script is on
    // disk before the program starts.
    const auto file = dir.path() / "script.txt";
    std::ofstream(file) << script;
    // Seed and clock are the same for each call, so a second Play on one folder starts again at
    // 09:00 on the same day. The text in more is appended unquoted and may hold several arguments,
    // as "--games off" does.
    auto r = testsupport::Run(std::string(VORTALUX_BINARY) + " --headless --seed 7 --now 2026-12-23T09:00:00Z" +
                              " --data-dir " + Quote(dir.str()) + " --script " + Quote(file.string()) + " " + more);
    // A fatal check can't be used in a function that returns a value, so a failed run is recorded
    // here and its output still goes back to the caller.
    EXPECT_EQ(r.status, 0) << r.err;
    return r.err;
}

// The closing quote is part of the search, so only a whole name counts: "Leaderboard" is not found
// in a scene that holds just "Leaderboard Button". The single space after the colon has to match
// the dump's own layout.
bool Shows(const std::string& dump, const std::string& name) {
    return dump.find("\"name\": \"" + name + "\"") != std::string::npos;
}

// The caller owns the opened file and lets go of it by ending the scope of the pointer.
std::unique_ptr<platform::GamesProfileFile> ProfileIn(const TempDir& dir) {
    return platform::GamesProfileFile::Open(dir.path(), nullptr);
}

}  // namespace

TEST(GamesProfileProgram, SignInFromTheLeaderboardButtonThenSilentlyAtTheNextStart) {
    TempDir dir;
    const auto d = [&](const char* name) { return (dir.path() / name).string(); };

    // First start: the leaderboard button asks to sign in, and then shows the leaderboard.
    std::string script = std::string(testsupport::FIRST_START_ANSWERS) + "frames 2\ndump " + d("start.json") +
                         "\ntap Leaderboard Button\nframes 1\ndump " +
                         d("signin.json") + "\ntap GamesSignIn Button\nframes 2\ndump " + d("board.json") +
                         "\ntap GamesClose\nframes 2\n";
    // Then spins, each given time to land and count up; free games are started and their
    // summary closed as a player would, and a series still running plays out before the end.
    for (int i = 0; i < 40; ++i) script += "tap Spin Button\ntap Start Button\ntap Close Button\nwait 6\n";
    script += "wait 600\ntap Close Button\nquit\n";
    Play(dir, script);
    EXPECT_FALSE(Shows(ReadFile(d("start.json")), "GamesSignIn"));  // the silent sign-in draws nothing
    EXPECT_TRUE(Shows(ReadFile(d("signin.json")), "GamesSignIn"));
    const std::string board = ReadFile(d("board.json"));
    EXPECT_TRUE(Shows(board, "Leaderboard"));
    EXPECT_FALSE(Shows(board, "GamesSignIn"));

    const int64_t winAll = std::stoll(testsupport::ReadStore(dir.str(), {"WinAll"}).at("WinAll"));
    ASSERT_GT(winAll, 0);
    EXPECT_EQ(testsupport::ReadStore(dir.str(), {"Authenticated"}).count("Authenticated"), 0u);  // no start-up sign-in yet
    {
        auto profile = ProfileIn(dir);
        ASSERT_TRUE(profile->PlayerName());
        ASSERT_TRUE(profile->BestScore(GPGSIds::leaderboard_total_winnings));
        EXPECT_EQ(profile->BestScore(GPGSIds::leaderboard_total_winnings)->value, winAll);  // reported by every win
    }

    // Winnings the profile never heard of (an older game's): the next start reports them.
    const int64_t older = winAll + 1234567;
    testsupport::PrepareStore(dir.str(), {{"WinAll", std::to_string(older)}});
    const std::string err = Play(dir, "frames 2\ntap Leaderboard Button\nframes 1\ndump " + d("board2.json") + "\nquit\n");
    const std::string board2 = ReadFile(d("board2.json"));
    EXPECT_TRUE(Shows(board2, "Leaderboard"));
    EXPECT_FALSE(Shows(board2, "GamesSignIn"));  // signed in silently
    EXPECT_NE(board2.find("\"text\": \"" + Utilities::GroupDigits(older) + "\""), std::string::npos) << board2;
    EXPECT_EQ(ProfileIn(dir)->BestScore(GPGSIds::leaderboard_total_winnings)->value, older);
    EXPECT_EQ(testsupport::ReadStore(dir.str(), {"Authenticated"}).at("Authenticated"), "True");
}

TEST(GamesProfileProgram, WhatASessionUnlockedShowsOnTheAchievementsScreenAfterARestart) {
    TempDir dir;
    std::string script = std::string(testsupport::FIRST_START_ANSWERS) +
                         "frames 2\ntap Leaderboard Button\nframes 1\ntap GamesSignIn Button\nframes 2\ntap GamesClose\n";
    for (int i = 0; i < 40; ++i) script += "tap Spin Button\nwait 6\n";
    Play(dir, script + "quit\n");

    const platform::GamesCatalog catalog = GameGamesCatalog();
    std::vector<bool> unlocked;
    {
        auto profile = ProfileIn(dir);
        for (const auto& a : catalog.achievements) unlocked.push_back(bool(profile->UnlockedAt(a.id)));
    }
    ASSERT_NE(std::count(unlocked.begin(), unlocked.end(), true), 0) << "the session won no combination 1 to 9";

    // The next start, with the settings popup's achievements button pressed.
    platform::MemorySettingsStore store;
    SecurityPlayerPrefs::SetStore(&store);
    platform::LocalGamesProfile profile(ProfileIn(dir), catalog, "Ada");
    GameServices services;
    services.games = &profile;
    {
        GameHost host(1, *platform::ParseIsoUtc("2026-12-24T09:00:00Z"), ScreenInfo{}, std::chrono::seconds(0), services);
        profile.Attach(host.serviceLayer(), host.metrics().WIN_SIZE, host.clock());
        host.Start();
        host.Step();
        ASSERT_TRUE(host.game().IsSignedIn());
        host.game().OnAchievement();
        ASSERT_NE(host.root()->Find("Achievements"), nullptr);
        EXPECT_EQ(host.root()->Find("GamesSignIn"), nullptr);
        for (size_t i = 0; i < unlocked.size(); ++i) {
            auto* date = host.root()->Find("Achievement " + std::to_string(i + 1) + " Date");
            ASSERT_NE(date, nullptr);
            EXPECT_EQ(date->label->text, unlocked[i] ? "2026-12-23" : "LOCKED") << catalog.achievements[i].name;
        }
    }
    SecurityPlayerPrefs::SetStore(nullptr);
}

TEST(GamesProfileProgram, WithGamesOffTheButtonOnlyPlaysItsSound) {
    TempDir dir;
    const auto dump = (dir.path() / "scene.json").string();
    Play(dir, "frames 2\ntap Leaderboard Button\nframes 2\ndump " + dump + "\nquit\n", "--games off");
    const std::string scene = ReadFile(dump);
    EXPECT_FALSE(Shows(scene, "GamesSignIn"));
    EXPECT_FALSE(Shows(scene, "Leaderboard"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / platform::GamesProfileFile::FILE_NAME));
}
