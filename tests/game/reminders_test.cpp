// The reminders the game schedules: ids, titles, fire times, update versus send, and the
// permission request at start-up.
#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include "RecordingServices.h"
#include "SpinFixture.h"
#include "game/Game.h"
#include "platform/clock/Clock.h"

namespace {

using namespace std::chrono;
using Service = platform::NotificationService;

// "2025-10-31T10:00:00" as a local time.
Service::LocalTime Local(const std::string& iso) {
    // The text is parsed as if it were UTC and its seconds are relabelled as local time with no
    // offset applied, so 10:00 in the text stays 10:00 local. The text has to parse, because the
    // result is dereferenced directly.
    return Service::LocalTime(seconds(platform::ParseIsoUtc(iso)->time_since_epoch() / seconds(1)));
}

// Writes the calendar day in the same form as HolidayCase::expectedDay, so the two compare as
// plain text. The ten characters and the terminator of a four-digit year fit the 16-byte buffer.
std::string DayOf(Service::LocalTime t) {
    const year_month_day ymd{floor<days>(t)};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day()));
    return buf;
}

long HourOf(Service::LocalTime t) { return long(hh_mm_ss<seconds>(t - floor<days>(t)).hours().count()); }

// A game without a screen on a clock at a local time, scheduling into a recording service.
struct Scheduler {
    Scheduler(const std::string& localIso, int offsetHours)
        : clock(*platform::ParseIsoUtc(localIso) - hours(offsetHours), hours(offsetHours)),
          game(7, clock, nullptr, Services()) {
        game.SetGiftTimes(clock.UtcNow() - hours(1), clock.UtcNow() - hours(1));  // no gift due: only the tables
    }
    GameServices Services() {
        GameServices s;
        s.notifications = &service;
        return s;
    }
    Service::LocalTime Now() const { return Service::LocalTime(floor<seconds>(clock.LocalNow().time_since_epoch())); }

    RecordingNotificationService service;
    platform::FakeClock clock;
    Game game;
};

struct HolidayCase {
    const char* localNow;
    int offsetHours;
    int id;
    const char* expectedDay;  // "" = not scheduled
};

}  // namespace

TEST(Reminders, HolidaysFallOnTheirDayBetweenNoonAndEightInTheEvening) {
    // In this table the three-digit ids recur and move on to next year's date, while the
    // four-digit ids belong to one fixed date and are no longer scheduled once that day is past.
    const HolidayCase cases[] = {
        // 10:00 on Halloween: today's greeting stays today, New Year's is next year's.
        {"2025-10-31T10:00:00", 0, 107, "2025-10-31"},
        {"2025-10-31T10:00:00", 0, 101, "2026-01-01"},
        {"2025-10-31T10:00:00", 1, 107, "2025-10-31"},
        // 22:00 on Halloween: the same day of the year, though its hour has passed.
        {"2025-10-31T22:00:00", 0, 107, "2025-10-31"},
        {"2025-10-31T22:00:00", -5, 107, "2025-10-31"},
        // 1 December 2025: the Thanksgivings of 2024 and 2025 are past, 2026's is ahead.
        {"2025-12-01T10:00:00", 0, 2406, ""},
        {"2025-12-01T10:00:00", 0, 2506, ""},
        {"2025-12-01T10:00:00", 0, 2606, "2026-11-26"},
        {"2025-12-01T10:00:00", 0, 109, "2025-12-25"},
        {"2025-12-01T10:00:00", 0, 108, "2025-12-24"},
        {"2025-12-26T10:00:00", 0, 109, "2026-12-25"},
        // A fixed date later today is still scheduled; one of yesterday is not.
        {"2026-02-17T09:00:00", 0, 2601, "2026-02-17"},
        {"2026-02-18T09:00:00", 0, 2601, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.localNow) + " offset " + std::to_string(c.offsetHours) + " id " + std::to_string(c.id));
        // A fresh game and service for each case, so a reminder held from an earlier case cannot
        // satisfy this one.
        Scheduler s(c.localNow, c.offsetHours);
        s.game.SendNotifications();
        const auto* held = s.service.Find(c.id);
        if (std::string(c.expectedDay).empty()) {
            EXPECT_EQ(held, nullptr);
            continue;
        }
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(DayOf(held->notification.fireTime), c.expectedDay);
        EXPECT_GE(HourOf(held->notification.fireTime), 12);
        EXPECT_LE(HourOf(held->notification.fireTime), 20);
        EXPECT_EQ(held->notification.fireTime, floor<hours>(held->notification.fireTime));  // on the hour
    }
}

// Nine hours are possible, 12 to 20, and 30 draws must show at least four of them. An hour drawn
// once and kept would leave a single entry in the set. The set is sorted, so its first and last
// elements are the extremes.
TEST(Reminders, EveryCallDrawsAFreshHourForEachHoliday) {
    Scheduler s("2026-03-01T10:00:00", 0);
    std::set<long> hours;
    for (int i = 0; i < 30; ++i) {
        s.game.SendNotifications();
        hours.insert(HourOf(s.service.Find(104)->notification.fireTime));
    }
    EXPECT_GT(hours.size(), 3u);
    EXPECT_GE(*hours.begin(), 12);
    EXPECT_LE(*hours.rbegin(), 20);
}

TEST(Reminders, ReturnRemindersCountFromTheCallInLocalTime) {
    Scheduler s("2026-12-23T09:00:00", 2);
    s.game.SendNotifications();
    // In days: 3, 5, 7 with 7 hours on top (604800 + 25200 = 630000), 15, 30, 60 and 90. The
    // clock's offset of 2 hours would shift each result if the count started from UTC.
    const std::pair<int, long> delays[] = {{13, 259200}, {15, 432000}, {17, 630000}, {20, 1296000},
                                           {21, 2592000}, {22, 5184000}, {23, 7776000}};
    for (auto [id, delay] : delays) {
        SCOPED_TRACE(id);
        ASSERT_NE(s.service.Find(id), nullptr);
        EXPECT_EQ(s.service.Find(id)->notification.fireTime, s.Now() + seconds(delay));
    }
    // 17: exactly 7 days and 7 hours, 16:00 local a week later.
    EXPECT_EQ(s.service.Find(17)->notification.fireTime, Local("2026-12-30T16:00:00"));
}

TEST(Reminders, EveryNotificationCarriesTheChannelIconsBadgeAndItsOwnTexts) {
    Scheduler s("2026-12-23T09:00:00", 0);
    s.game.SetGiftTimes(s.clock.UtcNow() + minutes(5), s.clock.UtcNow() + hours(1));
    s.game.SendNotifications();
    std::set<int> ids;
    for (const auto& [id, held] : s.service.schedule) {
        ids.insert(id);
        EXPECT_EQ(held.channel, "default_channel");
        EXPECT_EQ(held.notification.smallIcon, "icon_0");
        EXPECT_EQ(held.notification.largeIcon, "icon_1");
        EXPECT_EQ(held.notification.number, 7);
        EXPECT_TRUE(held.notification.autoCancel);
    }
    // Thanksgiving 2026 (26 November) has passed by 23 December: no dated holiday is left.
    EXPECT_EQ(ids, (std::set<int>{1, 2, 13, 15, 17, 20, 21, 22, 23, 101, 102, 103, 104, 105, 107, 108, 109}));
    EXPECT_EQ(s.service.Find(1)->notification.title, "★⏰Time to pick your Hourly Free Credits🎁!");
    EXPECT_EQ(s.service.Find(2)->notification.title, "★⏰Daily Free Credits🎁 are ready!");
    EXPECT_EQ(s.service.Find(2)->notification.text, "Play 💎VORTALUX!");
    EXPECT_EQ(s.service.Find(109)->notification.title, "★🍒Merry Christmas from 💎VORTALUX!");
    EXPECT_EQ(s.service.Find(103)->notification.text, "Go GREEN with 💎VORTALUX :)");
    EXPECT_EQ(s.service.Find(15)->notification.text, "Come & Play 💎VORTALUX!");
}

TEST(Reminders, GiftRemindersFollowTheRewardTimes) {
    Scheduler s("2026-12-23T09:00:00", 0);
    // hourly 10 minutes ahead: 600 s.
    s.game.SetGiftTimes(s.clock.UtcNow() + minutes(10), s.game.gifts().daily);
    s.game.SendNotifications();
    EXPECT_EQ(s.service.Find(1)->notification.fireTime, s.Now() + seconds(600));
    // A fraction of a second later the fraction is dropped: 599 s from the whole second.
    s.clock.Advance(milliseconds(300));
    s.game.SendNotifications();
    EXPECT_EQ(s.service.Find(1)->notification.fireTime, s.Now() + seconds(599));
    // hourly in the past: notification 1 is left as it was.
    const auto before = s.service.Find(1)->notification.fireTime;
    const size_t callsBefore = s.service.CallsFor(1).size();
    s.game.SetGiftTimes(s.clock.UtcNow() - seconds(1), s.game.gifts().daily);
    s.game.SendNotifications();
    EXPECT_EQ(s.service.Find(1)->notification.fireTime, before);
    EXPECT_EQ(s.service.CallsFor(1).size(), callsBefore);
    EXPECT_EQ(s.service.Find(2), nullptr);  // daily was never ahead
}

TEST(Reminders, AWaitingNotificationIsUpdatedAShownOneTakenOffAndSentAgain) {
    Scheduler s("2026-12-23T09:00:00", 0);
    s.game.SendNotifications();
    EXPECT_EQ(s.service.CallsFor(13).back().what, "send");
    s.service.calls.clear();

    // 80 hours lie past the 72 of reminder 13 and short of the 120 of reminder 15, so one call
    // meets both states.
    s.clock.Advance(hours(80));  // 13 (3 days) has been shown by now
    s.service.Deliver(13);
    s.game.SendNotifications();
    const auto calls13 = s.service.CallsFor(13);
    ASSERT_EQ(calls13.size(), 2u);
    // The shown notification has to go before the new one is sent under the same id; in the other
    // order the cancel would hit the new one.
    EXPECT_EQ(calls13[0].what, "cancel");
    EXPECT_EQ(calls13[1].what, "send");
    EXPECT_EQ(s.service.Find(13)->notification.fireTime, s.Now() + seconds(259200));
    EXPECT_EQ(s.service.Find(13)->status, Service::Status::Scheduled);
    // 15 was still waiting: updated in place.
    ASSERT_EQ(s.service.CallsFor(15).size(), 1u);
    EXPECT_EQ(s.service.CallsFor(15)[0].what, "update");
}

// The first pause sends the reminders. The second, 45 s later, finds them still waiting and must
// move them: reminder 13 ends up at 09:00:45 three days on, not at 09:00:00.
TEST(Reminders, TwoBackgroundsWithinAMinuteCountFromTheSecond) {
    Scheduler s("2026-12-23T09:00:00", 0);
    s.game.OnApplicationPause(true);
    s.clock.Advance(seconds(45));
    s.game.OnApplicationPause(true);
    for (int id : {13, 15, 17, 20, 21, 22, 23}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(s.service.CallsFor(id).back().what, "update");
    }
    EXPECT_EQ(s.service.Find(13)->notification.fireTime, s.Now() + seconds(259200));
    EXPECT_EQ(s.service.Find(23)->notification.fireTime, Local("2026-12-23T09:00:45") + seconds(7776000));
}

TEST(Reminders, ADelayOfZeroOrLessAsksForAnImmediateNotification) {
    Scheduler s("2026-12-23T09:00:00", 0);
    // The int64_t cast picks the overload that takes a delay in seconds; a std::string picks the
    // one that takes a date. A negative delay is not clamped: -30 gives a fire time 30 s in the
    // past.
    s.game.SendNotification(40, int64_t(0), "now", "text");
    s.game.SendNotification(41, int64_t(-30), "before", "text");
    EXPECT_EQ(s.service.Find(40)->notification.fireTime, s.Now());
    EXPECT_EQ(s.service.Find(41)->notification.fireTime, s.Now() - seconds(30));
}

TEST(Reminders, ADateThatIsNoDateSchedulesNothing) {
    Scheduler s("2026-12-23T09:00:00", 0);
    // Covers month 13, 30 February, a two-digit year, a trailing character and letters in place of
    // the year. One game serves the whole list, so id 50 has to stay unscheduled from the first
    // text to the last.
    for (const char* bad : {"", "2026-13-01", "xxxx-02-30", "26-01-01", "2026-01-01x", "yyyy-01-01"}) {
        SCOPED_TRACE(bad);
        s.game.SendNotification(50, std::string(bad), "t", "m");
        EXPECT_EQ(s.service.Find(50), nullptr);
    }
}

TEST(Reminders, AGreetingGivenTodayIsNotGivenAgainAtTheNextTripsToTheBackground) {
    struct Case {
        const char* localNow;
        int id;
        const char* dayAfter;  // where the greeting stands once given
    };
    const Case cases[] = {
        // Christmas evening: today's hours have passed, so today's greeting was due at once.
        {"2026-12-25T21:00:00", 109, "2027-12-25"},
        // Christmas afternoon: given at noon, a later hour today would give it again.
        {"2026-12-25T13:00:00", 109, "2027-12-25"},
        {"2027-01-01T15:00:00", 101, "2028-01-01"},
        // A greeting of one year only is given once and stays as it was shown.
        {"2026-11-26T13:00:00", 2606, "2026-11-26"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.localNow) + " id " + std::to_string(c.id));
        const bool yearly = c.id < 1000;
        Scheduler s(c.localNow, 0);
        for (int trip = 0; trip < 2; ++trip) {  // before it is shown: today's, and it stays so
            s.game.OnApplicationPause(true);
            ASSERT_NE(s.service.Find(c.id), nullptr);
            EXPECT_EQ(DayOf(s.service.Find(c.id)->notification.fireTime), DayOf(s.Now()));
            s.clock.Advance(seconds(1));
        }
        s.service.Deliver(c.id);  // the desktop shows it
        for (int trip = 0; trip < 4; ++trip) {
            SCOPED_TRACE(trip);
            s.clock.Advance(seconds(1));
            s.game.OnApplicationPause(true);
            const auto* held = s.service.Find(c.id);
            ASSERT_NE(held, nullptr);
            EXPECT_EQ(DayOf(held->notification.fireTime), c.dayAfter);
            EXPECT_EQ(held->status, yearly ? Service::Status::Scheduled : Service::Status::Delivered);
        }
        // Sent for today once; a yearly one then taken off and sent once for next year.
        std::vector<std::string> calls;
        for (const auto& call : s.service.CallsFor(c.id)) calls.push_back(call.what);
        const std::vector<std::string> want =
            yearly ? std::vector<std::string>{"send", "cancel", "send"} : std::vector<std::string>{"send"};
        EXPECT_EQ(calls, want);
    }
}

// Through the start-up: the channel, the permission request, the first schedule, and the
// tenth spins.
TEST_F(SpinFixture, StartUpRegistersTheChannelAsksForThePermissionAndSchedules) {
    // Set before the start, because the request under test is made while the game starts.
    reminders.permission = Service::Permission::RequestPending;
    StartGame(1);
    ASSERT_EQ(reminders.channels.size(), 1u);
    const auto& channel = reminders.channels[0];
    EXPECT_EQ(channel.id, "default_channel");
    EXPECT_EQ(channel.name, "Default Channel");
    EXPECT_EQ(channel.description, "Generic notifications");
    EXPECT_EQ(int(channel.importance), 3);
    EXPECT_EQ(int(channel.lockScreenVisibility), 0);
    EXPECT_FALSE(channel.canShowBadge || channel.enableLights || channel.enableVibration || channel.canBypassDnd);
    EXPECT_EQ(reminders.permissionRequests, 1);
    EXPECT_NE(reminders.Find(1), nullptr);  // the first start's gift times: 5 minutes and an hour
    EXPECT_EQ(reminders.Find(1)->notification.fireTime, Local("2026-12-23T09:05:00"));
    EXPECT_EQ(reminders.Find(2)->notification.fireTime, Local("2026-12-23T10:00:00"));
    EXPECT_FALSE(game->HasUserAuthorizedPermission("android.permission.POST_NOTIFICATIONS"));
    reminders.permission = Service::Permission::Allowed;
    host->Step();
    EXPECT_TRUE(game->HasUserAuthorizedPermission("android.permission.POST_NOTIFICATIONS"));
    EXPECT_FALSE(game->HasUserAuthorizedPermission("android.permission.CAMERA"));
}

TEST_F(SpinFixture, SpinsThatReachAMultipleOfTenReschedule) {
    StartGame(FindSeed([](const Machine& g) { return g.win() == 0 && g.scatter() == 0; }, 9),
              [] { SecurityPlayerPrefs::SetInt("PlayCount", 9); });
    ASSERT_TRUE(Tap("Spin Button"));
    EXPECT_EQ(observed.notifications, 0);  // 9 spins before this one
    ASSERT_TRUE(RunUntil([&] { return !game->IsSpinning(); }));
    ASSERT_TRUE(Tap("Spin Button"));
    EXPECT_EQ(observed.notifications, 1);  // 10 before this one
}

// The reminders are rescheduled together, as one change of the schedule, at every call (a
// start, each trip to the background): with shown ones taken off on the way.
TEST(Reminders, EachReschedulingIsOneChangeOfTheSchedule) {
    Scheduler s("2026-12-23T09:00:00", 0);
    s.game.SetGiftTimes(s.clock.UtcNow() + hours(1), s.game.gifts().daily);
    s.game.SendNotifications();
    s.service.Deliver(13);
    s.service.Deliver(1);
    s.game.SendNotifications();
    EXPECT_EQ(s.service.changesBegun, 2);
    EXPECT_EQ(s.service.changesDepth, 0);
    ASSERT_GT(s.service.calls.size(), 20u);
    int cancels = 0;
    for (const auto& call : s.service.calls) {
        EXPECT_TRUE(call.together) << call.what << " " << call.id << " outside the change";
        cancels += call.what == "cancel";
    }
    EXPECT_EQ(cancels, 2);
}
