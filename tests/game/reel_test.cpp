/*
 * Drives a single reel through a headless frame loop and checks where its cells stand and when its
 * callbacks fire. Each test builds the reel with Make, asks for a spin or a stop, then steps
 * frames, because the results are read only after the loop has run. The callbacks record into the
 * fixture, so a test can tell a stop being taken up from the landing that follows.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/FrameLoop.h"
#include "game/machine/Machine.h"
#include "game/widgets/Item.h"
#include "game/widgets/Reel.h"
#include "game/widgets/UI.h"

using engine::FrameLoop;

namespace {

struct ReelFixture : ::testing::Test {
    FrameLoop loop;
    // Null until Make runs, so each test calls Make before anything else.
    Reel* reel = nullptr;
    std::vector<std::pair<int, int>> broken;  // gap, tag
    std::vector<int> stopped;
    // Taken inside the callback, since Frames usually runs on past the landing; -1 means no
    // landing yet.
    long stoppedFrame = -1;

    void Make(int shift, int index = 1) {
        auto e = UI::CreateImage("Reel_" + std::to_string(index), "", {200, 200});
        loop.scene().root()->AddChild(e);
        reel = e->AddComponent<Reel>();
        reel->InitReel(index, Machine::REEL[size_t(index)], shift, nullptr);
        reel->SetCallback([this](int gap, int tag) { broken.emplace_back(gap, tag); },
                          [this](int tag) {
                              stopped.push_back(tag);
                              stoppedFrame = loop.frameCount();
                          });
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) loop.Step(FrameLoop::kHeadlessFrame);
    }
    float Y(size_t k) const { return reel->items[k]->element()->position.y; }
    // Slot 2 is the centre at y 0, with slot k standing k - 2 cells from it. Adding 22 before the
    // remainder keeps low centres from going negative: centre 0 puts (0 - 2 + 0 + 22) % 22 = 20 in
    // slot 0.
    void ExpectAtRest(int centre) {
        EXPECT_EQ(reel->CentreIndex(), centre);
        for (size_t k = 0; k < reel->items.size(); ++k) {
            EXPECT_FLOAT_EQ(Y(k), (float(k) - 2) * Reel::ITEM_HEIGHT) << k;
            EXPECT_EQ(reel->items[k]->GetIndex(), (centre - 2 + int(k) + 22) % 22) << k;
        }
    }
};

}  // namespace

TEST_F(ReelFixture, BuildsTheRingAroundTheSavedStop) {
    Make(5);
    ASSERT_EQ(reel->items.size(), 22u);
    for (size_t k = 0; k < 5; ++k) {
        EXPECT_EQ(reel->items[k]->GetIndex(), int(k) + 3);
        EXPECT_FLOAT_EQ(Y(k), (float(k) - 2) * 85);
    }
    // The last slot closes the ring: (5 - 2 + 21) % 22 = 2, at height 19 * 85 = 1615.
    EXPECT_EQ(reel->items.back()->GetIndex(), 2);
    EXPECT_FLOAT_EQ(Y(21), 1615);
    EXPECT_EQ(reel->items[2]->element()->name(), "Reel_1_5");
    EXPECT_EQ(reel->items[2]->element()->image->picture, "Images/item_0");  // entry 5 of reel 1 is a blank
}

TEST_F(ReelFixture, ShiftZeroWrapsBelow) {
    Make(0);
    EXPECT_EQ(reel->items[0]->GetIndex(), 20);
    EXPECT_EQ(reel->items[1]->GetIndex(), 21);
    EXPECT_EQ(reel->items[3]->GetIndex(), 1);
}

TEST_F(ReelFixture, RisesFirstThenFallsAndLandsADistanceOfTwentyExactly) {
    Make(4);
    reel->SpinReel(0);
    // The first frame only starts the spin; movement shows from the second.
    Frames(1);
    ASSERT_TRUE(reel->isSpinning);
    EXPECT_EQ(reel->speed, Reel::START_SPEED);
    Frames(1);
    EXPECT_GT(Y(2), 0.0f);  // the strip first moves up
    Frames(60);
    EXPECT_FLOAT_EQ(reel->speed, Reel::FULL_SPEED);

    // Twenty cells ahead is nearly a whole turn of 22: from centre 5 the target would be 25 % 22 =
    // 3.
    const int target = (reel->CentreIndex() + 20) % 22;
    reel->stop_at = target;
    const long from = loop.frameCount();
    Frames(60);
    ASSERT_EQ(stopped, (std::vector<int>{1}));
    const double seconds = double(stoppedFrame - from) / 60.0;
    EXPECT_NEAR(seconds, 0.63, 0.05);
    ExpectAtRest(target);
    EXPECT_FALSE(reel->isSpinning);
    // -1 stands for no target, so a landing must clear it.
    EXPECT_EQ(reel->stop_at, -1);
}

TEST_F(ReelFixture, AStopDuringTheInitialRiseIsHonoured) {
    Make(10);
    reel->SpinReel(0);
    reel->StopReel(0, 3);
    Frames(2);
    // Negative speed is the upward phase, so the stop was taken up before the fall began.
    ASSERT_LT(reel->speed, 0.0f);
    ASSERT_EQ(broken.size(), 1u);
    EXPECT_EQ(broken[0].second, 1);
    Frames(120);
    ASSERT_EQ(stopped.size(), 1u);
    ExpectAtRest(3);
}

TEST_F(ReelFixture, AStopAlreadyOnTheCentreLandsOnTheNextFrame) {
    Make(7);
    reel->SpinReel(0);
    Frames(1);
    reel->StopReel(0, reel->CentreIndex());
    Frames(1);
    ASSERT_EQ(broken.size(), 1u);
    EXPECT_EQ(broken[0].first, 0);
    // A gap of 0 still takes one more frame between the two callbacks.
    EXPECT_TRUE(stopped.empty());
    Frames(1);
    EXPECT_EQ(stopped.size(), 1u);
}

TEST_F(ReelFixture, AStopSetBeforeTheStartStaysInForce) {
    Make(2);
    // The stop falls due at 0.1 s and the start at 0.3 s, so the start must not wipe the target.
    reel->SpinReel(0.3f);
    reel->StopReel(0.1f, 9);
    Frames(12);  // 0.2 s: the target is set, the reel still rests
    EXPECT_FALSE(reel->isSpinning);
    EXPECT_EQ(reel->stop_at, 9);
    Frames(120);
    ASSERT_EQ(stopped.size(), 1u);
    ExpectAtRest(9);
}

TEST_F(ReelFixture, NeverAdvancesMoreThanTwoCellsAFrameEvenWhenFramesAreLong) {
    Make(0);
    reel->SpinReel(0);
    int lastCentre = reel->CentreIndex();
    for (int i = 0; i < 40; ++i) {
        loop.Step(0.25);  // very long frames
        // The wrap from 21 to 0 counts as 1, while a step backwards would give 21 and fail.
        int moved = (reel->CentreIndex() - lastCentre + 22) % 22;
        EXPECT_LE(moved, 1);
        lastCentre = reel->CentreIndex();
    }
}

TEST_F(ReelFixture, GlowsOnlyAtRestButStopsAnyTime) {
    Make(4);
    reel->RunEffect(0, 1);
    EXPECT_TRUE(reel->items[2]->isRunningEffect);
    reel->SpinReel(0);
    Frames(1);  // starting a spin ends the centre glow
    EXPECT_FALSE(reel->items[2]->isRunningEffect);
    // Asked for in mid-spin, the glow is refused.
    reel->RunEffect(1, 1);
    EXPECT_FALSE(reel->items[3]->isRunningEffect);
}
