// Gift times and the clock: every gift time the game writes is read back as written, and a
// gift is never out of reach for longer than its period nor given twice within one, whatever
// the clock does. Driven through the free-credits popup on screen.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <random>
#include <regex>

#include "RecordingServices.h"
#include "engine/Input.h"
#include "game/GameHost.h"
#include "game/save/SecurityPlayerPrefs.h"
#include "platform/clock/Clock.h"
#include "platform/store/SettingsStore.h"

namespace {

using namespace std::chrono;
using platform::TimePoint;

constexpr const char* EARLIEST_TEXT = "1700-01-01 00:00:00";

int SecondsShown(const std::string& text) {
    std::smatch m;
    static const std::regex form(R"((\d\d):(\d\d):(\d\d))");
    if (!std::regex_match(text, m, form)) return -1;
    return std::stoi(m[1]) * 3600 + std::stoi(m[2]) * 60 + std::stoi(m[3]);
}

struct GiftSide {
    const char* name;  // "Hourly" or "Daily"
    const char* key;
    int notification;
    seconds period;
    int reward;
};
const GiftSide HOURLY{"Hourly", "hourly", 1, hours(1), 150};
const GiftSide DAILY{"Daily", "daily", 2, hours(24), 500};

class GiftClock : public ::testing::Test {
protected:
    void TearDown() override {
        host.reset();
        SecurityPlayerPrefs::SetStore(nullptr);
    }

    // Starts the game at a moment, or starts it again on the same store.
    void Start(TimePoint at) {
        host.reset();
        SecurityPlayerPrefs::SetStore(store.get());
        services.notifications = &reminders;
        host = std::make_unique<GameHost>(1, at, ScreenInfo{}, seconds(0), services);
        host->Start();
        game = &host->game();
    }
    // The game's first start with both gifts due.
    void StartWithGiftsDue(TimePoint at) {
        SecurityPlayerPrefs::SetStore(store.get());
        SecurityPlayerPrefs::SetLong("Credit", 1000);
        SecurityPlayerPrefs::SetString("hourly", EARLIEST_TEXT);
        SecurityPlayerPrefs::SetString("daily", EARLIEST_TEXT);
        Start(at);
    }
    engine::Element* Find(const std::string& name) { return host->root()->Find(name); }
    bool PopupOpen() {
        auto* e = Find("HourlyButton");
        return e && !e->IsDestroyed() && e->activeInHierarchy();
    }
    void OpenPopup() {
        if (!PopupOpen()) {
            ASSERT_TRUE(engine::Input::Tap(*host->root(), "FreeCredit Button"));
        }
        ASSERT_TRUE(PopupOpen());
    }
    void ClosePopup() {
        ASSERT_TRUE(engine::Input::Tap(*host->root(), "Close"));
        host->StepSeconds(0.1);
        ASSERT_FALSE(PopupOpen());
    }
    bool Collectable(const GiftSide& gift) {
        auto* e = Find(std::string(gift.name) + "Button");
        return e && e->button && e->button->interactable;
    }
    std::string Countdown(const GiftSide& gift) {
        auto* e = Find(std::string(gift.name) + "Timer");
        return e && e->label ? e->label->text : "<none>";
    }
    // A press of the gift's button as a finger would; the credits it paid.
    int64_t Press(const GiftSide& gift) {
        const int64_t before = game->machine().credit();
        // A gift not yet due is shown and does nothing; nothing may cover it.
        EXPECT_TRUE(engine::Input::Tap(*host->root(), std::string(gift.name) + "Button")) << gift.name << " not reached";
        return game->machine().credit() - before;
    }
    void SetClock(TimePoint t) { host->fakeClock().Set(t); }
    TimePoint Now() { return game->clock().UtcNow(); }
    // The stored gift time, which must read back.
    TimePoint Stored(const GiftSide& gift) {
        const std::string text = SecurityPlayerPrefs::GetString(gift.key, "");
        auto t = platform::ParseDateTime(text);
        EXPECT_TRUE(t.has_value()) << gift.key << " stored as \"" << text << "\"";
        return t.value_or(TimePoint{});
    }
    // Seconds until the last reminder of the gift fires, counted from the game's local now.
    int64_t ReminderIn(const GiftSide& gift) {
        for (auto it = reminders.calls.rbegin(); it != reminders.calls.rend(); ++it)
            if (it->id == gift.notification && it->what != "cancel")
                return duration_cast<seconds>(it->notification.fireTime.time_since_epoch() -
                                              game->clock().LocalNow().time_since_epoch())
                    .count();
        return -1;
    }

    // A new device: an empty store.
    void NewStore() {
        host.reset();
        SecurityPlayerPrefs::SetStore(nullptr);
        store = std::make_unique<platform::MemorySettingsStore>();
    }

    std::unique_ptr<platform::MemorySettingsStore> store = std::make_unique<platform::MemorySettingsStore>();
    RecordingNotificationService reminders;
    GameServices services;
    std::unique_ptr<GameHost> host;
    Game* game = nullptr;
};

}  // namespace

// Both ends of the range of dates: a gift collected there is stored as a date that reads
// back, a start five minutes later does not give it again, and an hour later it is due again
// only where the clock still moves within the range.
TEST_F(GiftClock, AGiftCollectedAtEitherEndOfTheDatesIsStoredReadablyAndNotGivenTwice) {
    const TimePoint earliest = platform::EarliestDateTime(), latest = platform::LatestDateTime();
    struct Case {
        const char* what;
        TimePoint collectedAt;
        bool hourlyDueAnHourLater;
    };
    const Case cases[] = {
        {"a year before the range", earliest - hours(24 * 365), false},
        {"the first moment of the range", earliest, true},
        {"an ordinary day", *platform::ParseIsoUtc("2026-12-23T09:00:00Z"), true},
        {"two hours before the clock's last day", latest - hours(24) - hours(2), true},
        {"half an hour before the clock's last day", latest - hours(24) - minutes(30), false},
        {"2199-12-31 23:30 UTC", *platform::ParseIsoUtc("2199-12-31T23:30:00Z"), false},
        {"a year after the range", latest + hours(24 * 365), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewStore();
        reminders.calls.clear();
        StartWithGiftsDue(c.collectedAt);
        OpenPopup();
        EXPECT_EQ(Press(HOURLY), 150);
        EXPECT_EQ(Press(DAILY), 500);
        for (const GiftSide* gift : {&HOURLY, &DAILY}) {
            // What is stored reads back as the time the game holds.
            EXPECT_EQ(Stored(*gift), gift == &HOURLY ? game->gifts().hourly : game->gifts().daily);
            EXPECT_GT(ReminderIn(*gift), gift->period.count() - 2);
        }

        Start(c.collectedAt + minutes(5));
        OpenPopup();
        host->StepSeconds(1.5);
        EXPECT_FALSE(Collectable(HOURLY));
        EXPECT_EQ(Press(HOURLY), 0);
        EXPECT_EQ(Press(DAILY), 0);
        const int shown = SecondsShown(Countdown(HOURLY));
        EXPECT_GT(shown, 0);
        EXPECT_LE(shown, 3600);

        SetClock(c.collectedAt + minutes(61));
        host->StepSeconds(1.5);
        EXPECT_EQ(Collectable(HOURLY), c.hourlyDueAnHourLater);
        EXPECT_EQ(Press(HOURLY), c.hourlyDueAnHourLater ? 150 : 0);
        EXPECT_EQ(Press(DAILY), 0);
        EXPECT_EQ(SecurityPlayerPrefs::GetLong("Credit", 0), c.hourlyDueAnHourLater ? 1800 : 1650);
        Stored(HOURLY);
        Stored(DAILY);
    }
}

// The clock moved back after a collect: the gift comes within its period of the new time,
// is stored so and reminded so, and is given once when that period has passed: whether the
// popup stayed open, was opened again, or the game started again.
TEST_F(GiftClock, AfterTheClockWentBackAGiftIsOnePeriodAwayAndGivenOnce) {
    enum class Then { StaysOpen, Reopened, Restarted };
    struct Case {
        const GiftSide* gift;
        seconds back;
        Then then;
    };
    const Case cases[] = {
        {&HOURLY, hours(24 * 365), Then::StaysOpen}, {&HOURLY, hours(24), Then::Reopened},
        {&HOURLY, minutes(20), Then::Restarted},     {&DAILY, hours(24), Then::StaysOpen},
        {&DAILY, hours(24 * 365), Then::Reopened},   {&DAILY, hours(30), Then::Restarted},
    };
    const TimePoint start = *platform::ParseIsoUtc("2026-12-23T09:00:00Z");
    for (const Case& c : cases) {
        const GiftSide& gift = *c.gift;
        SCOPED_TRACE(std::string(gift.name) + " back " + std::to_string(c.back.count()) + " s, then " +
                     std::to_string(int(c.then)));
        NewStore();
        reminders.calls.clear();
        StartWithGiftsDue(start);
        OpenPopup();
        ASSERT_EQ(Press(gift), gift.reward);

        const TimePoint back = start - c.back;
        SetClock(back);
        if (c.then == Then::Reopened) {
            ClosePopup();
            OpenPopup();
        } else if (c.then == Then::Restarted) {
            Start(back);
            OpenPopup();
        }
        host->StepSeconds(1.5);
        EXPECT_FALSE(Collectable(gift));
        // The countdown shows the period from the new time, not a wrapped or year-long one.
        const int shown = SecondsShown(Countdown(gift));
        EXPECT_GE(shown, gift.period.count() - 3) << Countdown(gift);
        EXPECT_LT(shown, gift.period.count()) << Countdown(gift);
        const seconds ahead = duration_cast<seconds>(Stored(gift) - back);
        EXPECT_LE(ahead, gift.period);
        EXPECT_GE(ahead, gift.period - seconds(2));
        const int64_t remindedIn = ReminderIn(gift);
        EXPECT_LE(remindedIn, gift.period.count());
        EXPECT_GE(remindedIn, gift.period.count() - 3);

        // Not before its period from the new time, then once.
        SetClock(back + gift.period - seconds(5));
        host->StepSeconds(1.1);
        EXPECT_FALSE(Collectable(gift));
        EXPECT_EQ(Press(gift), 0);
        SetClock(back + gift.period + seconds(1));
        host->StepSeconds(1.1);
        EXPECT_TRUE(Collectable(gift));
        EXPECT_EQ(Countdown(gift), "COLLECT NOW");
        EXPECT_EQ(Press(gift), gift.reward);
        EXPECT_EQ(Press(gift), 0);
        EXPECT_EQ(SecurityPlayerPrefs::GetLong("Credit", 0), 1000 + gift.reward * 2);
    }
}

// A walk of the clock back and forth across collects, with the popup open, closed, the game
// sent to the background and started again. At every moment an open popup shows a gift due
// or at most one period away, and no gift is given before the clock has moved forward by one
// period since it was last given.
TEST_F(GiftClock, AWalkOfTheClockNeverGivesAGiftTwiceInOnePeriodNorPutsItOutOfReach) {
    const TimePoint start = *platform::ParseIsoUtc("2026-12-23T09:00:00Z");
    StartWithGiftsDue(start);
    OpenPopup();
    std::mt19937 rng(20261223);
    auto pick = [&](int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(rng); };

    const GiftSide* gifts[] = {&HOURLY, &DAILY};
    seconds forward[2] = {gifts[0]->period, gifts[1]->period};  // progress since the last gift
    int given[2] = {0, 0};
    TimePoint last = Now();
    auto track = [&] {
        const TimePoint now = Now();
        if (now > last)
            for (auto& f : forward) f += duration_cast<seconds>(now - last);
        last = now;
    };

    for (int step = 0; step < 400; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        const int action = int(pick(0, 9));
        if (action <= 1) {
            SetClock(Now() - seconds(pick(60, action == 0 ? 3 * 86400 : 400 * 86400)));
        } else if (action <= 4) {
            SetClock(Now() + seconds(pick(60, action == 4 ? 30 * 3600 : 3 * 3600)));
        } else if (action == 5) {
            game->OnApplicationPause(true);
            game->OnApplicationPause(false);
        } else if (action == 6) {
            Start(Now());
            OpenPopup();
        } else if (action == 7 && PopupOpen()) {
            ClosePopup();
        }
        track();
        if (!PopupOpen()) OpenPopup();
        host->StepSeconds(0.05);
        track();
        for (int i = 0; i < 2; ++i) {
            const GiftSide& gift = *gifts[i];
            if (!Collectable(gift)) {
                const int shown = SecondsShown(Countdown(gift));
                EXPECT_GE(shown, 0) << Countdown(gift);
                EXPECT_LE(shown, gift.period.count()) << Countdown(gift);
                EXPECT_LE(duration_cast<seconds>(gift.key == HOURLY.key ? game->gifts().hourly - Now() : game->gifts().daily - Now()),
                          gift.period);
            }
            const int64_t paid = Press(gift);
            if (paid == 0) continue;
            EXPECT_EQ(paid, gift.reward);
            EXPECT_GE(forward[i], gift.period) << gift.name << " given again after " << forward[i].count() << " s";
            forward[i] = seconds(0);
            ++given[i];
        }
    }
    // The walk reached both gifts many times.
    EXPECT_GE(given[0], 20);
    EXPECT_GE(given[1], 5);
    EXPECT_EQ(SecurityPlayerPrefs::GetLong("Credit", 0), 1000 + 150 * given[0] + 500 * given[1]);
}
