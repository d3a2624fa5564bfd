// A long seeded headless session through the program itself: every credit accounted for.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>

#include "StoreFiles.h"
#include "TestSupport.h"

TEST(LongSession, EveryCreditIsAccountedForAfterThousandsOfSpins) {
    testsupport::TempDir dir;
    const int64_t start = 1000000;
    testsupport::PrepareStore(dir.str(), {{"Credit", std::to_string(start)}});
    const auto script = dir.path() / "play.txt";
    {
        std::ofstream out(script);
        out << testsupport::FIRST_START_ANSWERS;
        // Each round presses what a player would find: the spin, a free-games START, a summary's
        // close, and "LATER" on the review prompt.
        for (int i = 0; i < 75000; ++i)
            out << "tap Spin Button\ntap Start Button\ntap Close Button\ntap Cancel Button\nwait 0.1\n";
    }
    const auto began = std::chrono::steady_clock::now();
    const auto r = testsupport::Run(std::string(VORTALUX_BINARY) + " --headless --seed 4242 --now 2026-12-23T09:00:00Z" +
                                    " --data-dir " + testsupport::Quote(dir.str()) + " --script " +
                                    testsupport::Quote(script.string()));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    ASSERT_EQ(r.status, 0);

    // Paid spins settle outside a series ("free L/0"); free games inside one.
    std::istringstream in(r.err);
    std::regex settled(R"(spin (\d+) settled: win (\d+), .* free (\d+)/(\d+))");
    // Every spin's cost is taken at its tap, the last one's perhaps before it could settle.
    std::regex drawn(R"(spin \d+ drawn: cost (\d+))");
    long paid = 0, free = 0, last = 0;
    int64_t costs = 0;
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_search(line, m, drawn)) costs += std::stoll(m[1]);
        if (!std::regex_search(line, m, settled)) continue;
        EXPECT_EQ(std::stol(m[1]), last + 1);
        last = std::stol(m[1]);
        (std::stoi(m[4]) == 0 ? paid : free)++;
    }
    ASSERT_GE(paid, 2000);
    const auto store = testsupport::ReadStore(dir.str(), {"Credit", "WinAll", "PlayCount", "Bet", "Payline"});
    const int64_t cost = 3 * 20;  // the new player's bet and lines, never changed by this script
    EXPECT_GE(costs, cost * paid);
    EXPECT_LE(costs, cost * (paid + 1));
    EXPECT_EQ(std::stoll(store.at("Credit")), start - costs + std::stoll(store.at("WinAll")));
    EXPECT_EQ(std::stol(store.at("PlayCount")), paid + free);
    std::printf("long session: %ld paid spins, %ld free games, %.1f s wall\n", paid, free, seconds);
}
