// A long seeded headless session through the program that mixes spins with the free-credits
// popup: hourly and daily gifts collected as the clock moves on, videos asked for, the popup
// closed with its full-screen ad. Every credit is accounted for and no gift is paid twice.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "StoreFiles.h"
#include "TestSupport.h"

TEST(GiftSession, EveryGiftAndSpinIsAccountedForAndNoGiftIsPaidTwice) {
    testsupport::TempDir dir;
    const int64_t start = 1500;
    // Both gifts due at the start: collected at the first opening.
    testsupport::PrepareStore(dir.str(), {{"Credit", std::to_string(start)},
                                          {"hourly", "2026-12-23 08:00:00"},
                                          {"daily", "2026-12-23 08:00:00"}});
    const auto script = dir.path() / "play.txt";
    double seconds = 0;  // the game's clock moves only with the frames of the waits
    {
        std::ofstream out(script);
        out << testsupport::FIRST_START_ANSWERS;
        for (int cycle = 0; cycle < 16; ++cycle) {
            for (int spin = 0; spin < 20; ++spin) {
                // A spin, the free-games popups if it brought any, the review prompt answered
                // "LATER", and the free-credits popup if the credits ran short, with the
                // full-screen ad its closing may bring.
                out << "tap Spin Button\ntap Start Button\ntap Close Button\ntap Cancel Button\nwait 2.5\ntap Close\n"
                       "wait 0.1\ntap AdClose\n";
                seconds += 2.6;
            }
            // The video is watched to its end and closed; the popup's closing brings an
            // interstitial, closed once it has run.
            out << "tap FreeCredit Button\nwait 0.5\ntap HourlyButton\ntap HourlyButton\ntap DailyButton\n"
                   "wait 2\ntap RewardAdsButton\nwait 6\ntap AdClose\nwait 1\ntap Ok Button\nwait 0.5\ntap Close\n"
                   "wait 6\ntap AdClose\nwait 900\n";
            seconds += 916;
        }
    }
    const auto r = testsupport::Run(std::string(VORTALUX_BINARY) + " --headless --seed 777 --now 2026-12-23T09:00:00Z" +
                                    " --data-dir " + testsupport::Quote(dir.str()) + " --script " +
                                    testsupport::Quote(script.string()));
    ASSERT_EQ(r.status, 0);

    std::istringstream in(r.err);
    const std::regex settled(R"(spin (\d+) settled: win (\d+), .* free (\d+)/(\d+))");
    long paid = 0, free = 0, hourly = 0, daily = 0, videos = 0;
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_search(line, m, settled)) (std::stoi(m[4]) == 0 ? paid : free)++;
        hourly += line.find("hourly gift collected: 150 credits") != std::string::npos;
        daily += line.find("daily gift collected: 500 credits") != std::string::npos;
        videos += line.find("video reward earned: 120 credits") != std::string::npos;
    }
    const auto store = testsupport::ReadStore(dir.str(), {"Credit", "WinAll", "PlayCount", "hourly", "daily"});
    EXPECT_EQ(std::stoll(store.at("Credit")),
              start - 60 * paid + std::stoll(store.at("WinAll")) + 150 * hourly + 500 * daily + 120 * videos);
    EXPECT_EQ(std::stol(store.at("PlayCount")), paid + free);
    EXPECT_GE(paid, 150);
    // An hourly gift at most once an hour and a daily one once a day, from the first opening
    // (each is collected at the first opening after it fell due, so a little later).
    EXPECT_LE(hourly, 1 + long(seconds / 3600));
    EXPECT_GE(hourly, 4);
    EXPECT_EQ(daily, 1);
    EXPECT_GT(store.at("hourly"), std::string("2026-12-23 12:"));
    EXPECT_EQ(store.at("daily").rfind("2026-12-24 09:0", 0), 0u) << store.at("daily");
    std::printf("gift session: %ld paid spins, %ld free games, %ld hourly, %ld daily, %ld videos, %.0f s of play\n",
                paid, free, hourly, daily, videos, seconds);
}
