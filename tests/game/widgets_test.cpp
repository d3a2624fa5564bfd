#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/FrameLoop.h"
#include "game/widgets/Blink.h"
#include "game/widgets/SpriteAnimation.h"
#include "game/widgets/Item.h"
#include "game/widgets/Number.h"
#include "game/widgets/UI.h"

using engine::FrameLoop;

namespace {

struct CounterFixture : ::testing::Test {
    FrameLoop loop;
    // Borrowed: the component belongs to its element, and the scene keeps that element after SetUp
    // returns.
    Number* number = nullptr;
    void SetUp() override {
        auto e = UI::CreateLabel("CreditNumber", "Fonts/Digital-7MonoA", "", 45, {1, 0, 0, 1}, {200, 100});
        number = e->AddComponent<Number>();
        loop.scene().root()->AddChild(e);
    }
    std::string Shown() const { return number->element()->label->text; }
    // Runs frames until the counter rests, collecting what it showed after each step.
    std::vector<std::string> RollUp(int maxFrames = 10000) {
        std::vector<std::string> shown;
        std::string last = Shown();
        // The run ends when Current reaches Target; maxFrames stops a counter that would not
        // arrive.
        for (int i = 0; i < maxFrames && number->Current() < number->Target(); ++i) {
            loop.Step(FrameLoop::kHeadlessFrame);
            if (Shown() != last) shown.push_back(last = Shown());
        }
        return shown;
    }
};

}  // namespace

TEST_F(CounterFixture, RollsUpInShrinkingStepsWithGrouping) {
    number->SetNumber(0);
    number->SetNumberWithAnimation(11);
    // 11 left gives a step of 7, and the 4 left after that go one at a time.
    EXPECT_EQ(RollUp(), (std::vector<std::string>{"7", "8", "9", "10", "11"}));

    number->SetNumber(0);
    number->SetNumberWithAnimation(101);
    EXPECT_EQ(RollUp().front(), "31");

    number->SetNumber(1234560);
    EXPECT_EQ(Shown(), "1,234,560");
    number->SetNumber(-1234567);
    EXPECT_EQ(Shown(), "-1,234,567");
}

TEST(CountingNumber, StepSizesAndRollUpLengths) {
    struct Case { int64_t remaining, step; };
    // The step depends on what remains, and each limit belongs to the smaller step: 1001 left
    // gives 321, 1000 gives 31.
    for (auto c : {Case{10001, 4321}, Case{10000, 321}, Case{1001, 321}, Case{1000, 31}, Case{101, 31},
                   Case{100, 7}, Case{11, 7}, Case{10, 1}, Case{1, 1}})
        EXPECT_EQ(Number::StepFor(c.remaining), c.step) << c.remaining;
    struct Length { int64_t distance; int steps; };
    // 150 takes 2 steps of 31 to reach 88 left, 12 of 7 to reach 4 left, and 4 of 1: 18 in total.
    for (auto l : {Length{100000, 90}, Length{1000, 46}, Length{150, 18}}) {
        int steps = 0;
        for (int64_t left = l.distance; left > 0; ++steps) left -= Number::StepFor(left);
        EXPECT_EQ(steps, l.steps) << l.distance;
    }
}

TEST_F(CounterFixture, CallbacksOnEveryStepAndOnceOnArrival) {
    number->SetNumber(100);
    int audio = 0, arrived = 0;
    number->SetNumberWithAnimation(120, [&] { ++arrived; }, [&] { ++audio; });
    EXPECT_EQ(arrived, 0);  // later, not now
    RollUp();
    EXPECT_EQ(Shown(), "120");
    EXPECT_EQ(audio, 8);  // 107, 114, then six steps of 1
    EXPECT_EQ(arrived, 1);
    // Not larger: set at once and the given callback runs before returning; audio is not kept.
    int now = 0;
    number->SetNumberWithAnimation(50, [&] { ++now; }, [&] { ++audio; });
    EXPECT_EQ(now, 1);
    EXPECT_EQ(Shown(), "50");
    // Twelve frames cover two waits of up to six frames, enough for a leftover step to show itself
    // by calling back again.
    for (int i = 0; i < 12; ++i) loop.Step(FrameLoop::kHeadlessFrame);
    EXPECT_EQ(arrived, 1);
}

// A count runs on game time, not on frames drawn: at any frame rate it steps through the same
// values with a sound at each, and arrives when it would at 60 frames a second (within the
// step it was due in, a tenth of a second, and the slow frame that ran it).
TEST_F(CounterFixture, ARollUpTakesTheSameTimeAndStepsAtAnyFrameRate) {
    struct Run { std::vector<int64_t> steps; double seconds = 0; int arrivals = 0; };
    auto rollUp = [&](double framesPerSecond) {
        Run run;
        number->SetNumber(0);
        number->SetNumberWithAnimation(
            1000, [&] { ++run.arrivals; }, [&] { run.steps.push_back(number->Current()); });
        for (int frames = 0; number->Current() < number->Target() && frames < 100000; ++frames) {
            loop.Step(1.0 / framesPerSecond);
            run.seconds += 1.0 / framesPerSecond;
        }
        return run;
    };
    const Run at60 = rollUp(60);
    ASSERT_EQ(at60.steps.size(), 46u);  // 1000 counts up in 46 steps, one every tenth of a second
    EXPECT_NEAR(at60.seconds, 4.6, 0.1 + 1e-9);
    for (double rate : {30.0, 11.0, 10.0, 7.0, 2.5}) {
        const Run slow = rollUp(rate);
        EXPECT_EQ(slow.steps, at60.steps) << rate << " frames a second";
        EXPECT_EQ(slow.arrivals, 1) << rate << " frames a second";
        EXPECT_NEAR(slow.seconds, at60.seconds, 0.1 + 1.0 / rate + 1e-9) << rate << " frames a second";
    }
}

// At 60 frames a second a counter ticks once a frame however long the game has run: the float
// of 1/60 s neither drops nor doubles a tick after hours of frames.
TEST_F(CounterFixture, SixtyFramesASecondStepEverySixthFrameAfterHoursOfPlay) {
    number->SetNumber(0);
    for (int i = 0; i < 60 * 60 * 60 * 3; ++i) number->Update(float(FrameLoop::kHeadlessFrame));
    number->SetNumberWithAnimation(10);
    std::vector<int> stepFrames;
    for (int frame = 1; frame <= 60 && number->Current() < number->Target(); ++frame) {
        const int64_t before = number->Current();
        number->Update(float(FrameLoop::kHeadlessFrame));
        if (number->Current() != before) stepFrames.push_back(frame);
    }
    ASSERT_EQ(stepFrames.size(), 10u);
    for (size_t i = 1; i < stepFrames.size(); ++i) EXPECT_EQ(stepFrames[i] - stepFrames[i - 1], 6) << i;
}

TEST_F(CounterFixture, FirstStepComesWithinSixFrames) {
    number->SetNumber(0);
    // Steps are tied to a frame counter that a new roll-up does not restart, so the wait depends
    // on when it begins. Six different starting points cover waits of 1 to 6 frames.
    for (int offset = 0; offset < 6; ++offset) {
        number->SetNumber(0);
        number->SetNumberWithAnimation(1);
        int frames = 0;
        while (number->Current() < 1 && frames < 20) {
            loop.Step(FrameLoop::kHeadlessFrame);
            ++frames;
        }
        EXPECT_GE(frames, 1);
        EXPECT_LE(frames, 6);
        loop.Step(FrameLoop::kHeadlessFrame);  // shift the frame counter for the next round
    }
}

TEST(SymbolCell, GlowPulsesScaleAndOverlayAndEndsAfterItsPeriods) {
    FrameLoop loop;
    auto cell = UI::CreateImage("Reel_0_7", "Images/item_7", {0, 0});
    auto* item = cell->AddComponent<Item>();
    item->SetItem(7, 7);
    loop.scene().root()->AddChild(cell);
    item->RunEffect(1);
    ASSERT_EQ(cell->children().size(), 1u);
    auto* overlay = cell->children()[0].get();
    EXPECT_EQ(overlay->image->picture, "Images/item_7_on");

    // At 60 frames per second the timer passes 0.125 s after 7.5 frames: check by the timer itself.
    struct Sample { float t, scale, alpha; };
    // The glow is a triangle over 0.5 s: at its peak, 0.25 s, the scale is 1 + 0.05 and the alpha
    // 0.7, and at 0.125 s half of each is added.
    for (Sample s : {Sample{0.125f, 1.025f, 0.35f}, Sample{0.25f, 1.05f, 0.7f}, Sample{0.5f, 1.0f, 0.0f}}) {
        // Update adds its 0.01 s before it evaluates the glow, so the timer lands on s.t.
        item->timerEffect = s.t - 0.01f;
        item->Update(0.01f);
        EXPECT_NEAR(cell->scale.x, s.scale, 1e-4) << s.t;
        EXPECT_NEAR(overlay->image->color.a, s.alpha, 1e-4) << s.t;
    }
    // A second glow replaces the first: one overlay at a time, scale reset.
    item->RunEffect(5);
    loop.Step(FrameLoop::kHeadlessFrame);  // the first overlay is gone at the end of the frame
    int overlays = 0;
    for (auto& c : cell->children()) overlays += !c->IsDestroyed();
    EXPECT_EQ(overlays, 1);
    // Five periods: 2.5 s plus at most one frame.
    int frames = 0;
    while (item->isRunningEffect && frames < 1000) {
        loop.Step(FrameLoop::kHeadlessFrame);
        ++frames;
    }
    // 5 × 0.5 s at 60 frames per second are 150 frames; the upper bound leaves room for rounding
    // in the summed time.
    EXPECT_GE(frames, 150);
    EXPECT_LE(frames, 152);
    EXPECT_EQ(cell->scale, (engine::Vec2{1, 1}));
}

// A running glow ends by resetting the scale and removing its overlay. An idle cell has neither to
// undo, so a scale of 2 and an unrelated child must survive.
TEST(SymbolCell, StopOnAnIdleCellLeavesItAlone) {
    auto cell = UI::CreateImage("c", "Images/item_3", {0, 0});
    auto* item = cell->AddComponent<Item>();
    cell->scale = {2, 2};
    cell->AddChild(engine::Element::Create("other"));
    item->StopEffect();
    EXPECT_EQ(cell->scale, (engine::Vec2{2, 2}));
    EXPECT_EQ(cell->children().size(), 1u);
}

TEST(SpriteAnimation, MachineLampsAdvanceEveryHundredFixedSteps) {
    FrameLoop loop;
    auto e = engine::Element::Create("");
    auto* anim = e->AddComponent<SpriteAnimation>();
    loop.scene().root()->AddChild(e);
    anim->frames = {"Images/machine_1", "Images/machine_2", "Images/machine_3"};
    anim->outputImage = nullptr;
    // 2 pictures per second at 0.005 s per fixed step make 100 steps a picture. The first appears
    // after a full interval, not at Play.
    anim->Play(2, true);
    std::vector<std::pair<int, std::string>> shown;  // fixed step → picture
    std::string last;
    for (int step = 1; step <= 700; ++step) {
        anim->FixedUpdate(0.005f);
        if (e->image->picture != last) shown.emplace_back(step, last = e->image->picture);
    }
    EXPECT_EQ(shown, (std::vector<std::pair<int, std::string>>{{100, "Images/machine_1"},
                                                              {200, "Images/machine_2"},
                                                              {300, "Images/machine_3"},
                                                              {400, "Images/machine_1"},
                                                              {500, "Images/machine_2"},
                                                              {600, "Images/machine_3"},
                                                              {700, "Images/machine_1"}}));
    anim->Play(2, false);
    // After step 700 the index already points past machine_1 to the next picture. Play with false
    // keeps that position; with true it goes back to 0.
    EXPECT_EQ(anim->currentFrame, 1);
    anim->Play(2, true);
    EXPECT_EQ(anim->currentFrame, 0);
}

TEST(SpriteAnimation, BlinkSetsTheFrameRateAndPauseHoldsAnAlpha) {
    FrameLoop loop;
    auto e = engine::Element::Create("");
    auto* anim = e->AddComponent<SpriteAnimation>();
    loop.scene().root()->AddChild(e);
    anim->StartBlink(0.5f, 0);
    EXPECT_FLOAT_EQ(anim->FPS, 1.0f);
    loop.Step(0.5);  // t = 0.5: tri(0.5) = 0.5
    EXPECT_NEAR(e->image->color.a, 0.5f, 1e-4);
    // Two seconds from t = 0.5 run to t = 2.5, so t = 1.75 still pulses. At t = 2.85 the wave
    // would give 0.85, so reading 0.5 there shows that the alpha is held.
    anim->PauseBlink(2, 0.5f);
    loop.Step(1.0);  // t = 1.5: tri(1.5) = 0.5, still pulsing
    loop.Step(0.25);  // t = 1.75
    EXPECT_NEAR(e->image->color.a, 0.25f, 1e-4);
    loop.Step(1.0);  // past the 2 s pause: held at 0.5
    loop.Step(0.1);
    EXPECT_FALSE(anim->isBlinking);
    EXPECT_NEAR(e->image->color.a, 0.5f, 1e-4);
}

TEST(BlinkCover, PressHidesTheCoverAndReleaseRejoinsTheClock) {
    FrameLoop loop;
    auto button = UI::CreateButton("FreeCredit Button", "Images/bt_free", {0, 0}, nullptr, "Images/bt_free_on");
    auto* blink = button->AddComponent<Blink>();
    loop.scene().root()->AddChild(button);
    blink->StartBlink("Images/bt_free_fire");
    blink->StartBlink("Images/bt_free_fire");  // no second cover
    ASSERT_EQ(button->children().size(), 1u);
    auto* cover = button->children()[0].get();
    loop.Step(0.25);  // t = 0.25: tri(0.5) = 0.5
    EXPECT_NEAR(cover->image->color.a, 0.5f, 1e-4);
    button->button->onPressed();
    loop.Step(0.1);
    EXPECT_EQ(cover->image->color.a, 0.0f);
    button->button->onReleased();
    // The press hides the cover but does not stop the wave. Had it frozen at 0.25 s, this step
    // would reach 0.4 s and an alpha of 0.8 instead of 1.
    loop.Step(0.15);  // t = 0.5: in step with the clock, tri(1) = 1
    EXPECT_NEAR(cover->image->color.a, 1.0f, 1e-4);

    // Hidden host: resume does nothing, start does nothing.
    blink->PauseBlink();
    button->image->enabled = false;
    // Resuming depends on the host's image: while that is disabled, the pause stays in force.
    blink->ResumeBlick();
    EXPECT_TRUE(blink->isPaused);
}

// The callback runs at the moment SetNumber replaces the roll-up and is then dropped, so neither
// RollUp nor a later SetNumber can run it again.
TEST_F(CounterFixture, ARollUpCutShortBySetNumberStillArrivesOnce) {
    number->SetNumber(100);
    int arrived = 0;
    number->SetNumberWithAnimation(5000, [&] { ++arrived; });
    number->SetNumber(6000);  // e.g. a gift shown at once while a win counts up
    EXPECT_EQ(Shown(), "6,000");
    EXPECT_EQ(arrived, 1);
    RollUp();
    number->SetNumber(7000);  // nothing rolling: nobody to tell
    EXPECT_EQ(arrived, 1);
}
