// The countdown timer: its one format, its refresh at most once per clock second, and its
// single callback per countdown.
#include <gtest/gtest.h>

#include <chrono>

#include "game/widgets/Timer.h"
#include "game/widgets/UI.h"
#include "platform/clock/Clock.h"

using namespace std::chrono_literals;

namespace {

// Time moves only when Frame advances the fake clock, and Update is called by hand, with no frame
// loop. Members initialise in the order declared, so clock and host must stand before timer, which
// is built from both.
struct TimerFixture : ::testing::Test {
    platform::FakeClock clock{*platform::ParseIsoUtc("2026-12-23T09:00:00Z")};
    engine::ElementPtr host = engine::Element::Create("Button");
    engine::ElementPtr label = UI::CreateLabel("Timer", "Fonts/Exo2-Bold", "before", 40, {1, 1, 1, 1}, {400, 60});
    Timer* timer = host->AddComponent<Timer>(clock);
    int calls = 0;

    std::string Text() const { return label->label->text; }
    void Start(std::chrono::duration<double> fromNow) {
        timer->SetTimer(clock.UtcNow() + std::chrono::duration_cast<std::chrono::system_clock::duration>(fromNow),
                        label, [this] { ++calls; }, "", Timer::HMS);
    }
    // The clock moves first, so Update reads the time at the end of the frame.
    void Frame(std::chrono::duration<double> dt = std::chrono::duration<double>(1.0 / 60)) {
        clock.Advance(dt);
        timer->Update(float(dt.count()));
    }
};

}  // namespace

// 48 h + 61 s loses its two days and leaves 00:01:01; 59 min 59.9 s stays at 00:59:59 because
// fractions are cut, not rounded.
TEST(TimerFormat, ShowsHoursOfTheDayMinutesAndSecondsWithoutFractions) {
    struct Case { double seconds; const char* text; };
    const Case cases[] = {
        {25 * 3600, "01:00:00"},               // whole days dropped
        {23 * 3600 + 59 * 60 + 59.5, "23:59:59"},
        {59 * 60 + 59.9, "00:59:59"},
        {3600, "01:00:00"},
        {0.4, "00:00:00"},
        {48 * 3600 + 61, "00:01:01"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Timer::Format(int64_t(c.seconds * Timer::TICKS_PER_SECOND), Timer::HMS), c.text) << c.seconds;
}

TEST_F(TimerFixture, APastTargetCallsBackBeforeSetTimerReturnsAndLeavesTheLabel) {
    Start(-5s);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Text(), "before");
    // Status is 1 while counting, 0 before the first SetTimer and -1 once finished.
    EXPECT_EQ(timer->status(), -1);
    for (int i = 0; i < 200; ++i) Frame();
    EXPECT_EQ(calls, 1);  // once per countdown
}

TEST_F(TimerFixture, ATargetOfExactlyNowCountsAsReached) {
    Start(0s);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(timer->status(), -1);

    // Reached by the refresh reading itself: the label is blanked and the callback runs once.
    Start(2s);
    EXPECT_EQ(Text(), "00:00:02");
    Frame(1s);
    EXPECT_EQ(Text(), "00:00:01");
    Frame(1s);
    EXPECT_EQ(Text(), "");
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(timer->status(), -1);
    Frame(1s);
    EXPECT_EQ(calls, 2);
}

// The refresh follows the clock's seconds, not the time left: after 59 frames 9.02 s remain, which
// would format as 00:00:09, yet the label still reads 00:00:10. 185 frames are 3.08 s, giving
// three changes.
TEST_F(TimerFixture, TheLabelChangesAtMostOncePerClockSecond) {
    Start(10s);
    EXPECT_EQ(Text(), "00:00:10");
    int changes = 0;
    std::string last = Text();
    for (int frame = 1; frame <= 185; ++frame) {  // three seconds and a little at 60 frames per second
        Frame();
        if (Text() != last) {
            ++changes;
            last = Text();
        }
        if (frame == 59) { EXPECT_EQ(changes, 0) << "no new clock second yet"; }
    }
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(Text(), "00:00:06");  // 6.9… s left, the fraction dropped
}

TEST_F(TimerFixture, ResetIsIgnoredUntilSetAndRestartsAFinishedCountdown) {
    // Without an earlier SetTimer there is no countdown to restart, so status stays 0 and the
    // label is left alone.
    timer->Reset(clock.UtcNow() + 1h);
    EXPECT_EQ(timer->status(), 0);
    EXPECT_EQ(Text(), "before");

    Start(1s);
    Frame(1s);
    EXPECT_EQ(timer->status(), -1);
    timer->Reset(clock.UtcNow() + 1h);
    EXPECT_EQ(timer->status(), 1);
    EXPECT_EQ(Text(), "01:00:00");
    Frame(1.5s);
    // 3600 - 1.5 = 3598.5 s, cut to 59 min 58 s. The callback count stays at 1, since this second
    // countdown has not ended.
    EXPECT_EQ(Text(), "00:59:58");
    EXPECT_EQ(calls, 1);
}

TEST_F(TimerFixture, ADestroyedOrMissingLabelIsSkippedAndTheCountdownStillEnds) {
    Start(1s);
    label.reset();  // the label's element is gone
    Frame(1s);
    EXPECT_EQ(calls, 1);

    timer->SetTimer(clock.UtcNow() + 1s, {}, nullptr, "", Timer::HMS);  // no label, no callback
    Frame(1s);
    EXPECT_EQ(timer->status(), -1);
}
