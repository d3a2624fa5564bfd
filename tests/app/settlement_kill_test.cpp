// Kills a headless game at random moments of scripted play, restarts it for a few seconds and
// checks the ledger after every restart: the credits are the start less the cost of every
// spin paid for plus all wins, every spin paid for is settled once, with the outcome drawn
// when it was paid for (the same as in an unkilled run of the same seed), and the store
// never held half a settlement.
#include <gtest/gtest.h>

#include <algorithm>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <regex>
#include <sstream>
#include <thread>

#include "StoreFiles.h"
#include "TestSupport.h"

using testsupport::PrepareStore;
using testsupport::TempDir;
namespace fs = std::filesystem;

namespace {

constexpr int64_t START_CREDIT = 1000000;
constexpr int KILLS = 120;
constexpr int WORKERS = 4;

struct Drawn {
    int64_t cost = 0, creditAfterCost = 0;
    std::string reel;
};
struct Settled {
    int64_t credit = 0, winAll = 0;
    std::string reel;
    int64_t bigWin = 0;  // the biggest single win settled up to this one
};
// What a run logged: the spins drawn at their taps and the settlements, by spin number.
struct PlayLog {
    std::map<int, Drawn> drawn;
    std::map<int, Settled> settled;
};

PlayLog ReadLog(const std::string& file) {
    static const std::regex drawnLine(
        R"(spin (\d+) drawn: cost (\d+), win \d+, scatter \d, reel (\d+\|\d+\|\d+), credit (-?\d+))");
    static const std::regex settledLine(
        R"(spin (\d+) settled: win (\d+), credit (-?\d+), winall (\d+), reel (\d+\|\d+\|\d+))");
    PlayLog log;
    int64_t biggest = 0;
    std::ifstream in(file);
    for (std::string l; std::getline(in, l);) {
        std::smatch m;
        if (std::regex_search(l, m, drawnLine))
            log.drawn[std::stoi(m[1])] = {std::stoll(m[2]), std::stoll(m[4]), m[3]};
        else if (std::regex_search(l, m, settledLine)) {
            biggest = std::max<int64_t>(biggest, std::stoll(m[2]));
            log.settled[std::stoi(m[1])] = {std::stoll(m[3]), std::stoll(m[4]), m[5], biggest};
        }
    }
    return log;
}

std::string WriteScript(const TempDir& dir, const std::string& name, const std::string& text) {
    const auto path = dir.path() / name;
    std::ofstream(path) << text;
    return path.string();
}

std::vector<std::string> GameArgs(const std::string& dataDir, const std::string& script, const char* seed) {
    return {VORTALUX_BINARY, "--headless", "--seed", seed, "--now", "2026-12-23T09:00:00Z",
            "--data-dir", dataDir, "--script", script};
}

// Starts a program with its standard output and error going to files; returns its pid.
using testsupport::Spawn;
using testsupport::Wait;

// The decoded entries of a saved game, read by the game's own --dump-store (so that
// several can be read at once: the test's own store access is one per process).
std::map<std::string, std::string> Dump(const std::string& dataDir, const std::string& scratch) {
    const int status = Wait(Spawn({VORTALUX_BINARY, "--data-dir", dataDir, "--dump-store"}, scratch, "/dev/null"));
    std::map<std::string, std::string> entries;
    if (status != 0) return entries;
    std::ifstream in(scratch);
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    static const std::regex pair("\"([A-Za-z0-9.]+)\": \"([^\"]*)\"");
    for (auto it = std::sregex_iterator(s.begin(), s.end(), pair); it != std::sregex_iterator(); ++it)
        entries.emplace((*it)[1], (*it)[2]);
    return entries;
}

int64_t Number(const std::map<std::string, std::string>& e, const char* key, int64_t fallback = 0) {
    auto it = e.find(key);
    return it == e.end() ? fallback : std::stoll(it->second);
}

struct KillResult {
    std::string failure;  // empty when every check held
    bool killed = false, unfinished = false, inPlay = false;
    int settledByRestart = 0;
};

// One kill: play, SIGKILL after `delay`, check the store, restart, check the ledger.
KillResult KillAndRestart(const PlayLog& ref, const fs::path& dir, const std::string& templateFile,
                          const std::string& playScript, const std::string& restartScript, double delay) {
    KillResult r;
    std::ostringstream why;
    fs::create_directories(dir);
    fs::copy_file(templateFile, dir / "prefs.sqlite3");
    const std::string data = dir.string();
    pid_t pid = Spawn(GameArgs(data, playScript, "20261223"), "/dev/null", (dir / "play.log").string());
    std::this_thread::sleep_for(std::chrono::duration<double>(delay));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    r.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;

    // What the kill left: a whole settlement, perhaps with the next spin paid for and drawn.
    const auto before = Dump(data, (dir / "dump").string());
    if (before.empty()) return {"the store could not be read after the kill", r.killed};
    const int played = int(Number(before, "PlayCount"));
    r.inPlay = played > 0;
    if (played > 0) {
        if (!ref.settled.count(played)) return {"stored PlayCount " + std::to_string(played) + " never settled", r.killed};
        const Settled& s = ref.settled.at(played);
        if (Number(before, "WinAll", -1) != s.winAll || before.at("Reel") != s.reel)
            why << "after the kill: WinAll/Reel are not those of settlement " << played << "; ";
        if (Number(before, "BigWin", 0) != s.bigWin)
            why << "after the kill: BigWin is not the biggest win up to settlement " << played << "; ";
    } else if (before.count("WinAll") || before.count("Reel")) {
        why << "after the kill: a settlement's entries without its PlayCount; ";
    }
    int last = played;  // the last spin whose cost the store holds
    if (auto it = before.find("UnfinishedSpin"); it != before.end()) {
        r.unfinished = true;
        last = std::stoi(it->second.substr(0, it->second.find('|')));
        if (last != played + 1 || !ref.drawn.count(last) || !ref.settled.count(last)) return {"unfinished spin " + it->second + " out of order", r.killed};
        const Drawn& d = ref.drawn.at(last);
        if (it->second.rfind(std::to_string(last) + "|" + d.reel + "|", 0) != 0)
            why << "unfinished spin " << it->second << " is not the outcome " << d.reel << " drawn at its tap; ";
        if (Number(before, "Credit") != d.creditAfterCost) why << "after the kill: the cost of spin " << last << " is not taken; ";
    } else if (played > 0 && Number(before, "Credit") != ref.settled.at(played).credit) {
        why << "after the kill: Credit is not that of settlement " << played << "; ";
    }

    // The restart settles what was left and plays on for a few seconds.
    const std::string restartLog = (dir / "restart.log").string();
    status = Wait(Spawn(GameArgs(data, restartScript, "777"), "/dev/null", restartLog));
    if (status != 0) return {"the restart exited with " + std::to_string(status), r.killed};
    const PlayLog again = ReadLog(restartLog);
    const auto after = Dump(data, (dir / "dump").string());
    r.settledByRestart = int(again.settled.size());
    if (r.unfinished) {
        auto s = again.settled.find(last);
        if (again.drawn.count(last)) why << "spin " << last << " was drawn again; ";
        if (s == again.settled.end()) {
            why << "the unfinished spin " << last << " was not settled by the restart; ";
        } else if (s->second.reel != ref.settled.at(last).reel || s->second.credit != ref.settled.at(last).credit ||
                   s->second.winAll != ref.settled.at(last).winAll) {
            why << "spin " << last << " settled at " << s->second.reel << " (credit " << s->second.credit
                << "), not as drawn at its tap (" << ref.settled.at(last).reel << ", credit "
                << ref.settled.at(last).credit << "); ";
        }
    }

    // The ledger: the credit is the start's, less every drawn spin's cost, plus all wins, and
    // each settled spin is counted once.
    int64_t costs = 0;
    for (int n = 1; n <= last; ++n) costs += ref.drawn.at(n).cost;
    for (const auto& [n, d] : again.drawn) costs += d.cost;
    const int64_t winAll = Number(after, "WinAll");
    if (Number(after, "Credit", START_CREDIT) != START_CREDIT - costs + winAll)
        why << "ledger: Credit " << Number(after, "Credit", START_CREDIT) << " != " << START_CREDIT << " - " << costs
            << " + " << winAll << "; ";
    if (Number(after, "PlayCount") != played + int64_t(again.settled.size()))
        why << "ledger: PlayCount " << Number(after, "PlayCount") << " != " << played << " + "
            << again.settled.size() << " settled by the restart; ";
    if (Number(after, "FreeLeft") > Number(after, "FreeTotal")) why << "more free games left than awarded; ";
    r.failure = why.str();
    return r;
}

}  // namespace

TEST(SettlementUnderKill, EveryPaidSpinIsSettledOnceWithTheOutcomeDrawnAtItsTap) {
    TempDir work;
    // Each run starts on a new folder beside its saved game: the first start's questions are
    // answered, and every round presses what a player would find (a free-games START, a
    // summary's close, "LATER" on the review prompt).
    std::string play = testsupport::FIRST_START_ANSWERS;
    for (int i = 0; i < 4000; ++i) play += "tap Spin Button\ntap Start Button\ntap Close Button\ntap Cancel Button\nwait 0.25\n";
    play += "wait 10\n";  // the last spin settles
    const std::string playScript = WriteScript(work, "play.txt", play);
    // The killed runs play the same spins, then idle long past any kill, so that on a busy
    // machine none ends by itself before its kill comes.
    const std::string killScript = WriteScript(work, "kill.txt", play + "wait 3600\n");
    const std::string restartScript = WriteScript(work, "restart.txt", "wait 4\nquit\n");

    // A saved game to start every run from, and the reference run on it.
    const auto templateDir = (work.path() / "template").string();
    PrepareStore(templateDir, {{"Credit", std::to_string(START_CREDIT)}});
    const std::string templateFile = (fs::path(templateDir) / "prefs.sqlite3").string();
    const auto refDir = work.path() / "reference";
    fs::create_directories(refDir);
    fs::copy_file(templateFile, refDir / "prefs.sqlite3");
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(Wait(Spawn(GameArgs(refDir.string(), playScript, "20261223"), "/dev/null",
                         (work.path() / "reference.log").string())),
              0);
    const double refSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const PlayLog ref = ReadLog((work.path() / "reference.log").string());
    ASSERT_GT(ref.settled.size(), 300u) << "the reference run settled too few spins";
    ASSERT_EQ(ref.drawn.size(), ref.settled.size());
    ASSERT_EQ(Number(Dump(refDir.string(), (work.path() / "dump").string()), "PlayCount"), ref.settled.rbegin()->first);

    // The kills, a few at a time.
    std::vector<double> delays;
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> when(0.0, 0.9 * refSeconds);
    for (int k = 0; k < KILLS; ++k) delays.push_back(when(rng));
    std::vector<KillResult> results(KILLS);
    std::atomic<int> next{0};
    std::vector<std::thread> workers;
    const auto killsStarted = std::chrono::steady_clock::now();
    for (int w = 0; w < WORKERS; ++w)
        workers.emplace_back([&] {
            for (int k; (k = next++) < KILLS;)
                results[size_t(k)] = KillAndRestart(ref, work.path() / ("kill" + std::to_string(k)), templateFile,
                                                    killScript, restartScript, delays[size_t(k)]);
        });
    for (auto& t : workers) t.join();
    const double killSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - killsStarted).count();

    int killed = 0, inPlay = 0, unfinished = 0, resumedSettlements = 0;
    for (int k = 0; k < KILLS; ++k) {
        const KillResult& r = results[size_t(k)];
        EXPECT_EQ(r.failure, "") << "kill " << k << " after " << delays[size_t(k)] << " s";
        killed += r.killed;
        inPlay += r.inPlay;
        unfinished += r.unfinished;
        resumedSettlements += r.settledByRestart;
    }
    std::printf("kills tried: %d, %d killed by SIGKILL (%d after the first settlement, %d while the reels "
                "turned), %d settlements by the restarts; reference run %.2f s with %zu spins; kills and "
                "restarts %.1f s\n",
                KILLS, killed, inPlay, unfinished, resumedSettlements, refSeconds, ref.settled.size(), killSeconds);
    EXPECT_GE(killed, 100);
    EXPECT_GT(inPlay, KILLS / 2);
    EXPECT_GT(unfinished, KILLS / 10) << "too few kills landed while the reels turned";
}
