/*
 * Runs coroutine sequences on a FrameLoop, one fixed frame at a time, and checks at which frame
 * each of them resumes or ends. Start runs a sequence up to its first co_await before returning,
 * and the later parts run inside Step. The small coroutines below report through references to a
 * log, a counter or a string in the test, so those locals must live as long as the sequence is
 * stepped.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/FrameLoop.h"
#include "engine/Sequence.h"

using namespace engine;

namespace {

Sequence Steps(std::vector<std::string>& log, const FrameLoop& loop) {
    log.push_back("first@" + std::to_string(loop.frameCount()));
    co_await Wait(0.1);
    log.push_back("after wait@" + std::to_string(loop.frameCount()));
    co_await NextFrame();
    log.push_back("next frame@" + std::to_string(loop.frameCount()));
}

// Has no end of its own. The count is one for Start plus one for each frame stepped while it is
// running.
Sequence Forever(int& ticks) {
    for (;;) {
        ++ticks;
        co_await NextFrame();
    }
}

Sequence AwaitAnswer(Future<std::string> answer, std::string& got) {
    got = co_await answer;
}

Sequence Throws() {
    co_await NextFrame();
    throw std::runtime_error("boom");
}

}  // namespace

TEST(Sequence, FirstStepRunsAtOnceThenWaitsSecondsAndFrames) {
    FrameLoop loop;
    std::vector<std::string> log;
    loop.scheduler().Start(Steps(log, loop));
    ASSERT_EQ(log, (std::vector<std::string>{"first@0"}));
    // 0.1 s at 60 frames per second: due at the 6th frame (t = 0.1).
    for (int i = 0; i < 5; ++i) loop.Step(FrameLoop::kHeadlessFrame);
    EXPECT_EQ(log.size(), 1u);
    loop.Step(FrameLoop::kHeadlessFrame);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1], "after wait@6");
    loop.Step(FrameLoop::kHeadlessFrame);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[2], "next frame@7");
    EXPECT_EQ(loop.scheduler().RunningCount(), 0u);
}

TEST(Sequence, EndsWithItsOwner) {
    FrameLoop loop;
    auto owner = Element::Create("Reel_0");
    loop.scene().root()->AddChild(owner);
    int ticks = 0;
    loop.scheduler().Start(Forever(ticks), owner);
    loop.Step(FrameLoop::kHeadlessFrame);
    loop.Step(FrameLoop::kHeadlessFrame);
    // One tick at Start and one in each of the two frames.
    EXPECT_EQ(ticks, 3);
    owner->Destroy();
    loop.Step(FrameLoop::kHeadlessFrame);
    loop.Step(FrameLoop::kHeadlessFrame);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(loop.scheduler().RunningCount(), 0u);
}

TEST(Sequence, AwaitsAnOutsideAnswer) {
    FrameLoop loop;
    Future<std::string> answer;
    std::string got;
    // The future is passed by value, yet resolving the test's own copy below reaches the sequence,
    // so copies share one answer.
    loop.scheduler().Start(AwaitAnswer(answer, got));
    loop.Step(FrameLoop::kHeadlessFrame);
    EXPECT_TRUE(got.empty());
    answer.Resolve("image|link");
    loop.Step(FrameLoop::kHeadlessFrame);
    EXPECT_EQ(got, "image|link");
}

TEST(Sequence, AnErrorEndsOnlyThatSequence) {
    FrameLoop loop;
    int ticks = 0;
    loop.scheduler().Start(Throws());
    loop.scheduler().Start(Forever(ticks));
    // The exception leaves the coroutine in this frame. Forever was started after it and still has
    // to tick in the same Step, which gives 1 + 2 = 3 ticks in the end.
    EXPECT_NO_THROW(loop.Step(FrameLoop::kHeadlessFrame));
    EXPECT_NO_THROW(loop.Step(FrameLoop::kHeadlessFrame));
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(loop.scheduler().RunningCount(), 1u);
}

TEST(Sequence, StartedFromInsideATickWaitsForTheNextFrame) {
    FrameLoop loop;
    int ticks = 0;
    struct Starter {
        static Sequence Run(FrameLoop& l, int& t) {
            co_await NextFrame();
            l.scheduler().Start(Forever(t));
        }
    };
    loop.scheduler().Start(Starter::Run(loop, ticks));
    loop.Step(FrameLoop::kHeadlessFrame);
    EXPECT_EQ(ticks, 1);  // first step at once
    loop.Step(FrameLoop::kHeadlessFrame);
    EXPECT_EQ(ticks, 2);
}
