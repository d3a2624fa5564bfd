// The reminders through the program: what a first start schedules, the list and the
// delivery a user's timer runs, the permission options, and background/foreground scripts.
#include <gtest/gtest.h>

#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <thread>
#include <regex>
#include <set>
#include <sstream>

#include "StoreFiles.h"
#include "TestSupport.h"
#include "platform/notifications/NotificationSchedule.h"

using testsupport::Quote;
using testsupport::TempDir;

namespace {

// The TZ assignment in front of the command applies to that one child process, so the test's own
// zone stays as it is. The arguments go to the shell as they are; callers quote their paths.
std::string Game(const std::string& args, const std::string& tz = "UTC") {
    return "TZ=" + tz + " " + std::string(VORTALUX_BINARY) + " " + args;
}

// The fire time stays as printed, in local time without a zone, so tests compare it as text.
struct Listed {
    std::string channel, title, fireTime, status;
    int number = 0;
};

// The --list-notifications output, by id.
std::map<int, Listed> List(const TempDir& dir, const std::string& tz = "UTC") {
    // Times are printed in the zone of the listing run, so a test that played in another zone has
    // to pass that zone here too.
    auto r = testsupport::Run(Game("--data-dir " + Quote(dir.str()) + " --list-notifications", tz));
    EXPECT_EQ(r.status, 0) << r.err;
    std::map<int, Listed> out;
    // Six groups are captured: id, channel, title, fire time, number and status; the text is
    // matched but not kept. An entry laid out differently is skipped, so a change of format shows
    // up as missing ids. Number and status change places when the struct is filled.
    std::regex entry(
        R"re(\{"id": (\d+), "channel": "([^"]*)", "title": "([^"]*)", "text": "[^"]*", "fireTime": "([^"]*)", "number": (\d+), "status": "(\w+)"\})re");
    for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), entry); it != std::sregex_iterator(); ++it)
        out[std::stoi((*it)[1])] = {(*it)[2], (*it)[3], (*it)[4], (*it)[6], std::stoi((*it)[5])};
    return out;
}

// Reduces the list to its ids, so that a missing or an extra reminder shows in a single
// comparison.
std::set<int> Ids(const std::map<int, Listed>& listed) {
    std::set<int> ids;
    for (const auto& [id, l] : listed) ids.insert(id);
    return ids;
}

// "2026-12-24T15:00:00" is on day and between 12:00 and 20:00, on the hour.
void ExpectHoliday(const Listed& l, const std::string& day) {
    // For "2026-12-24T15:00:00" the first 11 characters are the day with its T, the next two are
    // the hour 15, and ":00:00" is left from position 13.
    EXPECT_EQ(l.fireTime.substr(0, 11), day + "T") << l.fireTime;
    const int hour = std::stoi(l.fireTime.substr(11, 2));
    // The hour isn't fixed, so both ends of the range are accepted, 12 and 20 included.
    EXPECT_GE(hour, 12);
    EXPECT_LE(hour, 20);
    EXPECT_EQ(l.fireTime.substr(13), ":00:00");
}

// An SQLite file whose quick check finds a problem in each of many cells, which SQLite says
// one a line: the cell pointers of its table's pages point past their page.
std::string ManyProblemsDatabase() {
    TempDir dir;
    const std::string path = (dir.path() / "damaged.sqlite3").string();
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "CREATE TABLE junk(x); BEGIN", nullptr, nullptr, nullptr);
    for (int i = 0; i < 2000; ++i)
        sqlite3_exec(db, ("INSERT INTO junk VALUES ('row " + std::to_string(i) + " of a table that fills pages')").c_str(),
                     nullptr, nullptr, nullptr);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    constexpr size_t kPage = 4096, kLeafHeader = 8;
    for (size_t page = 2; page * kPage < bytes.size() && page < 20; ++page)
        for (size_t cell = 0; cell < 20; ++cell) {
            bytes[page * kPage + kLeafHeader + 2 * cell] = '\xFF';
            bytes[page * kPage + kLeafHeader + 2 * cell + 1] = '\xF0';
        }
    return bytes;
}

// The ids expected after a start on 2026-12-23 at 09:00 UTC. The checks below tie 1 to the gift
// after five minutes, 13 and 17 to the return reminders, and 101, 107, 108 and 109 to holidays.
const std::set<int> kFirstStart = {1, 2, 13, 15, 17, 20, 21, 22, 23, 101, 102, 103, 104, 105, 107, 108, 109};

}  // namespace

TEST(NotificationsProgram, AFirstStartSchedulesTheGiftsReturnsAndHolidaysStillAhead) {
    struct Case {
        const char* tz;
        // The prefix stops inside the minute, so that the check can append either "5:00" or
        // "4:59".
        const char* hourly;  // the gift 5 minutes after the start, local (the closing run drops the fraction)
        const char* day3;    // 13, three days later
        const char* day7h7;  // 17, seven days and seven hours later
    };
    // Tokyo is nine hours ahead of UTC, so the start falls at 18:00 there. Seven days and seven
    // hours later is 16:00 on the 30th in UTC but 01:00 on the 31st in Tokyo, which shows a local
    // date that differs from the UTC one.
    const Case cases[] = {
        {"UTC", "2026-12-23T09:0", "2026-12-26T09:00:00", "2026-12-30T16:00:00"},
        {"Asia/Tokyo", "2026-12-23T18:0", "2026-12-26T18:00:00", "2026-12-31T01:00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tz);
        TempDir dir;
        // Denied permission doesn't keep reminders from being scheduled: the full set is expected
        // all the same. Only "off" leaves the schedule empty, as a later test shows.
        auto r = testsupport::Run(Game("--headless --data-dir " + Quote(dir.str()) +
                                           " --now 2026-12-23T09:00:00Z --frames 2 --notifications denied",
                                       c.tz));
        ASSERT_EQ(r.status, 0) << r.err;
        const auto listed = List(dir, c.tz);
        EXPECT_EQ(Ids(listed), kFirstStart);
        for (const auto& [id, l] : listed) {
            EXPECT_EQ(l.channel, "default_channel");
            EXPECT_EQ(l.number, 7);
            EXPECT_EQ(l.status, "scheduled");
        }
        // The gift times a first start fixes: 5 minutes and an hour, less the fraction of
        // a second the two frames took.
        EXPECT_TRUE(listed.at(1).fireTime == std::string(c.hourly) + "5:00" ||
                    listed.at(1).fireTime == std::string(c.hourly) + "4:59")
            << listed.at(1).fireTime;
        EXPECT_EQ(listed.at(13).fireTime, c.day3);
        EXPECT_EQ(listed.at(17).fireTime, c.day7h7);
        ExpectHoliday(listed.at(108), "2026-12-24");
        ExpectHoliday(listed.at(109), "2026-12-25");
        // January 1 and October 31 of 2026 have passed by the start, so these two fall in 2027,
        // while Christmas Eve and Day are still ahead in 2026.
        ExpectHoliday(listed.at(101), "2027-01-01");
        ExpectHoliday(listed.at(107), "2027-10-31");
        EXPECT_EQ(listed.at(109).title, "★🍒Merry Christmas from 💎VORTALUX!");
    }
}

TEST(NotificationsProgram, ATimerMarksOnlyWhatItShowedOrDroppedOnPurpose) {
    TempDir dir;
    ASSERT_EQ(testsupport::Run(Game("--headless --data-dir " + Quote(dir.str()) +
                                    " --now 2026-12-23T09:00:00Z --frames 2 --notifications allowed"))
                  .status,
              0);
    // A week later the gifts, the 3- and 5-day reminders and Christmas Eve and Day are due;
    // with no permission remembered (and no notification daemon here) none is shown, so none
    // is marked delivered: each stays for a later run, with one line saying why.
    const std::string due = " --deliver-notifications --now 2026-12-30T09:00:00Z";
    auto r = testsupport::Run("DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent " + Game("--data-dir " + Quote(dir.str()) + due));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("not shown: notifications are not allowed"), std::string::npos) << r.err;
    for (const auto& [id, l] : List(dir)) EXPECT_EQ(l.status, "scheduled") << id;

    // With the reminders off they are dropped on purpose: marked, each said.
    r = testsupport::Run(Game("--data-dir " + Quote(dir.str()) + due + " --notifications off"));
    ASSERT_EQ(r.status, 0) << r.err;
    std::set<int> delivered;
    std::regex line(R"(dropped (\d+) )");
    for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), line); it != std::sregex_iterator(); ++it)
        delivered.insert(std::stoi((*it)[1]));
    EXPECT_EQ(delivered, (std::set<int>{1, 2, 13, 15, 108, 109}));
    EXPECT_NE(r.err.find("dropped unshown: notifications are off"), std::string::npos) << r.err;
    const auto listed = List(dir);
    for (const auto& [id, l] : listed) EXPECT_EQ(l.status, delivered.count(id) ? "delivered" : "scheduled") << id;

    // Nothing more is due the same moment; a second timer run delivers nothing twice.
    r = testsupport::Run(Game("--data-dir " + Quote(dir.str()) + due));
    EXPECT_EQ(r.out, "");

    // The next start takes the shown ones off and schedules them again from then.
    ASSERT_EQ(testsupport::Run(Game("--headless --data-dir " + Quote(dir.str()) +
                                    " --now 2026-12-31T09:00:00Z --frames 2 --notifications allowed"))
                  .status,
              0);
    const auto again = List(dir);
    EXPECT_EQ(again.at(13).status, "scheduled");
    EXPECT_EQ(again.at(13).fireTime, "2027-01-03T09:00:00");
    EXPECT_EQ(again.count(108), 1u);  // Christmas Eve next year
    ExpectHoliday(again.at(108), "2027-12-24");
}

TEST(NotificationsProgram, WithoutAScheduleTheListIsEmptyAndOffSchedulesNothing) {
    TempDir dir;
    auto r = testsupport::Run(Game("--data-dir " + Quote(dir.str()) + " --list-notifications"));
    EXPECT_EQ(r.status, 0);
    // An empty schedule still prints a valid JSON array, and having none is no error.
    EXPECT_EQ(r.out, "[]\n");
    ASSERT_EQ(testsupport::Run(Game("--headless --data-dir " + Quote(dir.str()) +
                                    " --now 2026-12-23T09:00:00Z --frames 2 --notifications off"))
                  .status,
              0);
    EXPECT_TRUE(List(dir).empty());
    // Checked after the listing, so it covers both runs: neither playing with "off" nor listing
    // may create the database.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "notifications.sqlite3"));
}

TEST(NotificationsProgram, AnUnreadableScheduleIsReportedByTheToolsAndReplacedByTheGame) {
    namespace fs = std::filesystem;
    auto bytes = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string damaged[] = {"not a database, just some text",
                                   std::string("SQLite format 3") + '\0' + std::string(4000, 'x'),
                                   ManyProblemsDatabase()};
    for (const std::string& content : damaged) {
        SCOPED_TRACE(content.substr(0, 15));
        TempDir dir;
        const fs::path file = dir.path() / platform::NotificationSchedule::FILE_NAME;
        std::ofstream(file, std::ios::binary) << content;
        // The tools read only: one line, status 1, the file as it was.
        for (const char* tool : {"--list-notifications", "--deliver-notifications --now 2026-12-30T09:00:00Z"}) {
            SCOPED_TRACE(tool);
            auto r = testsupport::Run(Game("--data-dir " + Quote(dir.str()) + " " + tool));
            EXPECT_EQ(r.status, 1);
            EXPECT_TRUE(r.out.empty()) << r.out;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
            EXPECT_EQ(r.err.rfind("vortalux: cannot read the reminders' schedule: " + file.string(), 0), 0u) << r.err;
            EXPECT_EQ(bytes(file), content);
        }
        // The game moves it aside and schedules its reminders in a new one, saying so in
        // lines of its log.
        const auto game = testsupport::Run(Game("--headless --data-dir " + Quote(dir.str()) +
                                                " --now 2026-12-23T09:00:00Z --frames 2 --notifications denied"));
        ASSERT_EQ(game.status, 0) << game.err;
        std::istringstream said(game.err);
        for (std::string line; std::getline(said, line);) EXPECT_EQ(line.rfind("[vortalux] ", 0), 0u) << line;
        EXPECT_EQ(Ids(List(dir)), kFirstStart);
        int aside = 0;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            if (entry.path().filename().string().rfind(file.filename().string() + ".corrupt-", 0) == 0) {
                ++aside;
                EXPECT_EQ(bytes(entry.path()), content);
            }
        EXPECT_EQ(aside, 1);
    }
}

TEST(NotificationsProgram, ThePermissionDialogShowsOnlyWhenTheRunHasNoAnswer) {
    struct Case {
        const char* option;
        bool dialog;
    };
    // The empty option leaves the choice out of the command line altogether, the one case in which
    // the game has to ask.
    const Case cases[] = {{"", true}, {"--notifications denied", false}, {"--notifications allowed", false},
                          {"--notifications off", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        // Each case gets a new folder, so no answer remembered from an earlier case can hide the
        // dialog.
        TempDir dir;
        const auto dump = dir.path() / "scene.json";
        auto r = testsupport::Run(Game("--headless --data-dir " + Quote(dir.str()) + " --now 2026-12-23T09:00:00Z " +
                                       c.option + " --dump-scene " + Quote(dump.string())));
        ASSERT_EQ(r.status, 0) << r.err;
        std::ifstream in(dump);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        const std::string scene((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(scene.find("\"Notification Permission\"") != std::string::npos, c.dialog);
    }
}

TEST(NotificationsProgram, AnAnswerInTheDialogIsRememberedForTheNextStart) {
    TempDir dir;
    const auto script = dir.path() / "s.txt";
    std::ofstream(script) << "tap Allow Button\nframes 1\n";
    const auto dump = dir.path() / "scene.json";
    // Neither run passes a --notifications option, so the second can only know the answer from the
    // data folder they share.
    const std::string run = "--headless --data-dir " + Quote(dir.str()) + " --now 2026-12-23T09:00:00Z ";
    auto r = testsupport::Run(Game(run + "--script " + Quote(script.string())));
    ASSERT_EQ(r.status, 0) << r.err;
    // Had the tap found no button, no answer would have been given and the second run would prove
    // nothing.
    EXPECT_EQ(r.err.find("no active button"), std::string::npos) << r.err;
    r = testsupport::Run(Game(run + "--dump-scene " + Quote(dump.string())));
    std::ifstream in(dump);
    const std::string scene((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(scene.find("\"Notification Permission\""), std::string::npos);
}

TEST(NotificationsProgram, ScriptsSendTheGameToTheBackgroundAndBack) {
    struct Case {
        const char* script;
        bool bannerRecorded;  // the first return to the foreground records "banner"
    };
    const Case cases[] = {
        {"background\nwait 2\nforeground\n", true},
        {"foreground\n", false},  // never left: nothing comes back
        {"wait 1\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        TempDir dir;
        const auto script = dir.path() / "s.txt";
        std::ofstream(script) << c.script;
        auto r = testsupport::Run(Game("--headless --notifications denied --data-dir " + Quote(dir.str()) +
                                       " --now 2026-12-23T09:00:00Z --script " + Quote(script.string())));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.find("unknown command"), std::string::npos) << r.err;
        const auto stored = testsupport::ReadStore(dir.str(), {"banner"});
        // An absent key is missing from the map that ReadStore returns, so the count tells whether
        // the value was ever written.
        EXPECT_EQ(stored.count("banner") == 1, c.bannerRecorded);
        if (c.bannerRecorded) {  // when it came back, two seconds in (a frame's rounding either way)
            EXPECT_TRUE(stored.at("banner") == "2026-12-23 09:00:01" || stored.at("banner") == "2026-12-23 09:00:02")
                << stored.at("banner");
        }
    }
}

TEST(NotificationsProgram, ACrossPromotionAddressMustBeWeb) {
    // Two addresses with a scheme other than the web's, and the option with no address after it.
    for (const char* bad : {"--cross-url file:///etc/passwd", "--cross-url javascript:x", "--cross-url"}) {
        auto r = testsupport::Run(Game(bad));
        // Bad usage ends with status 2, and the message must name the option concerned.
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_NE(r.err.find("--cross-url"), std::string::npos) << r.err;
    }
}

TEST(NotificationsProgram, ASpinAfterAMultipleOfTenSpinsReschedulesWhileTheGamePlays) {
    TempDir dir;
    testsupport::PrepareStore(dir.str(), {{"PlayCount", "10"}});
    const auto script = dir.path() / "s.txt";
    std::ofstream(script) << "frames 3\ntap Consent Button\nwait 30\ntap Spin Button\nwait 80000\n";
    const std::string data = dir.str(), scriptPath = script.string();
    pid_t pid = fork();
    if (pid == 0) {
        setenv("TZ", "UTC", 1);
        FILE* devnull = fopen("/dev/null", "w");
        if (devnull) {
            dup2(fileno(devnull), 1);
            dup2(fileno(devnull), 2);
        }
        execl(VORTALUX_BINARY, VORTALUX_BINARY, "--headless", "--notifications", "denied", "--now",
              "2026-12-23T09:00:00Z", "--data-dir", data.c_str(), "--script", scriptPath.c_str(), (char*)nullptr);
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    // The start-up counts 13 from 09:00:00; the spin 30 seconds in counts it from then. The
    // game is still playing (its long wait): no closing has rescheduled anything.
    std::string fire;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
        if (auto schedule = platform::NotificationSchedule::OpenExisting(data))
            if (auto e = schedule->Find(13)) fire = platform::FormatLocalIso(e->notification.fireTime);
        if (fire == "2026-12-26T09:00:29" || fire == "2026-12-26T09:00:30") break;  // 30 s of frames
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    int status = 0;
    const bool stillPlaying = waitpid(pid, &status, WNOHANG) == 0;
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    EXPECT_TRUE(stillPlaying);
    EXPECT_TRUE(fire == "2026-12-26T09:00:29" || fire == "2026-12-26T09:00:30") << fire;
}
