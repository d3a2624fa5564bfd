// Kills a headless game at random moments of scripted play and checks that the store
// always holds a whole settlement: the state before a spin's settlement or after it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <thread>

#include "StoreFiles.h"
#include "TestSupport.h"

using testsupport::PrepareStore;
using testsupport::TempDir;

namespace {

std::map<std::string, std::string> ReadSettlement(const std::string& dataDir) {
    return testsupport::ReadStore(dataDir, {"PlayCount", "Credit", "WinAll", "Reel", "FreeLeft", "FreeTotal", "BigWin"});
}

struct Settled {
    int64_t credit = 0, winAll = 0;
    std::string reel;
    int64_t bigWin = 0;  // the biggest win settled so far
};

std::string WritePlayScript(const TempDir& dir) {
    const auto path = dir.path() / "play.txt";
    std::ofstream out(path);
    for (int i = 0; i < 4000; ++i) out << "tap Spin Button\ntap Start Button\nwait 0.25\n";
    return path.string();
}

std::vector<std::string> GameArgs(const std::string& dataDir, const std::string& script) {
    return {VORTALUX_BINARY, "--headless", "--seed", "20261223", "--now", "2026-12-23T09:00:00Z",
            "--data-dir", dataDir, "--script", script};
}

// Starts the game with its standard error going to errFile; returns its pid.
pid_t Spawn(const std::vector<std::string>& args, const std::string& errFile) {
    pid_t pid = fork();
    if (pid == 0) {
        FILE* err = fopen(errFile.c_str(), "w");
        if (err) dup2(fileno(err), 2);
        FILE* devnull = fopen("/dev/null", "w");
        if (devnull) dup2(fileno(devnull), 1);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

}  // namespace

TEST(SettlementUnderKill, TheStoreNeverHoldsHalfASettlement) {
    TempDir work;
    const std::string script = WritePlayScript(work);

    // The reference run: every settlement as the game logs it.
    const auto refDir = (work.path() / "reference").string();
    const auto refLog = (work.path() / "reference.log").string();
    PrepareStore(refDir, {{"Credit", "1000000"}});
    const auto started = std::chrono::steady_clock::now();
    pid_t ref = Spawn(GameArgs(refDir, script), refLog);
    int status = 0;
    waitpid(ref, &status, 0);
    const double refSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    std::map<int, Settled> settled;
    std::ifstream log(refLog);
    std::regex line(R"(spin (\d+) settled: win (\d+), credit (-?\d+), winall (\d+), reel (\d+\|\d+\|\d+))");
    int64_t biggest = 0;
    for (std::string l; std::getline(log, l);) {
        std::smatch m;
        if (!std::regex_search(l, m, line)) continue;
        biggest = std::max<int64_t>(biggest, std::stoll(m[2]));
        settled[std::stoi(m[1])] = {std::stoll(m[3]), std::stoll(m[4]), m[5], biggest};
    }
    ASSERT_GT(settled.size(), 300u) << "the reference run settled too few spins";
    const auto finalStore = ReadSettlement(refDir);
    ASSERT_EQ(std::stoi(finalStore.at("PlayCount")), settled.rbegin()->first);

    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> when(0.0, refSeconds);
    const int kills = 40;
    int inPlay = 0;
    for (int k = 0; k < kills; ++k) {
        const auto dir = (work.path() / ("kill" + std::to_string(k))).string();
        PrepareStore(dir, {{"Credit", "1000000"}});
        pid_t pid = Spawn(GameArgs(dir, script), (work.path() / "kill.log").string());
        std::this_thread::sleep_for(std::chrono::duration<double>(when(rng)));
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);

        const auto store = ReadSettlement(dir);
        SCOPED_TRACE("kill " + std::to_string(k));
        if (!store.count("PlayCount")) {
            EXPECT_EQ(store.at("Credit"), "1000000");
            // Killed before the first settlement: none of its entries may be there.
            EXPECT_EQ(store.count("WinAll") + store.count("Reel"), 0u);
            continue;
        }
        ++inPlay;
        const int played = std::stoi(store.at("PlayCount"));
        ASSERT_TRUE(settled.count(played)) << played;
        const Settled& want = settled[played];
        EXPECT_EQ(std::stoll(store.at("Credit")), want.credit);
        EXPECT_EQ(std::stoll(store.at("WinAll")), want.winAll);
        EXPECT_EQ(store.at("Reel"), want.reel);
        if (want.bigWin > 0) EXPECT_EQ(store.count("BigWin") ? std::stoll(store.at("BigWin")) : -1, want.bigWin);
        else EXPECT_EQ(store.count("BigWin"), 0u);
        EXPECT_LE(std::stoi(store.at("FreeLeft")), std::stoi(store.at("FreeTotal")));
    }
    std::printf("kill points tried: %d, of which %d after the first settlement; reference run %.2f s, %zu spins\n",
                kills, inPlay, refSeconds, settled.size());
    EXPECT_GT(inPlay, kills / 2);
}
