// Work handed to the engine's worker: the frames go on while it is done, its result comes to
// the sequence that awaits it, and a sequence that ends first leaves nothing to wait for.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "WorkerGate.h"
#include "engine/Background.h"
#include "engine/FrameLoop.h"
#include "engine/Sequence.h"

using namespace engine;

namespace {

// Where the work ran and what it made.
struct Made {
    std::thread::id thread;
    std::string text;
};

Sequence AwaitWork(std::optional<Made>& got) {
    got = co_await Background<Made>([] { return Made{std::this_thread::get_id(), "decoded"}; });
}

// Records on which thread it ends.
struct Witness {
    std::atomic<std::thread::id>* endedOn;
    ~Witness() { endedOn->store(std::this_thread::get_id()); }
};

Sequence AwaitWitness(std::atomic<std::thread::id>& endedOn, bool& resumed) {
    auto made = co_await Background<std::shared_ptr<Witness>>([&endedOn] { return std::make_shared<Witness>(&endedOn); });
    resumed = true;
}

Sequence AwaitThrowingWork(std::optional<std::string>& got) {
    got = co_await Background<std::string>([]() -> std::string { throw std::bad_alloc(); });
}

void StepUntil(FrameLoop& loop, const std::function<bool()>& done) {
    for (int i = 0; i < 10000 && !done(); ++i) {
        loop.Step(FrameLoop::kHeadlessFrame);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

}  // namespace

TEST(Background, TheFramesGoOnWhileTheWorkIsHeldAndItsResultComesAfter) {
    FrameLoop loop;
    std::optional<Made> got;
    WorkerGate gate;
    loop.scheduler().Start(AwaitWork(got));
    for (int i = 0; i < 120; ++i) loop.Step(FrameLoop::kHeadlessFrame);  // two seconds of frames
    EXPECT_FALSE(got);
    EXPECT_EQ(loop.frameCount(), 120);
    EXPECT_EQ(BackgroundWorker::Pending(), 2);  // the gate and the work

    gate.Release();
    StepUntil(loop, [&] { return got.has_value(); });
    ASSERT_TRUE(got);
    EXPECT_EQ(got->text, "decoded");
    EXPECT_NE(got->thread, std::this_thread::get_id());
    EXPECT_EQ(loop.scheduler().RunningCount(), 0u);
}

TEST(Background, ASequenceThatEndsFirstWaitsForNothingAndItsResultEndsOnTheWorker) {
    FrameLoop loop;
    auto owner = Element::Create("Banner");
    loop.scene().root()->AddChild(owner);
    std::atomic<std::thread::id> endedOn{};
    bool resumed = false;
    WorkerGate gate;
    loop.scheduler().Start(AwaitWitness(endedOn, resumed), owner);
    owner->Destroy();
    loop.Step(FrameLoop::kHeadlessFrame);  // returns while the work is still held
    EXPECT_EQ(loop.scheduler().RunningCount(), 0u);

    gate.Release();
    ASSERT_TRUE(WorkerIdle());
    EXPECT_FALSE(resumed);
    EXPECT_NE(endedOn.load(), std::thread::id{});
    EXPECT_NE(endedOn.load(), std::this_thread::get_id());
}

TEST(Background, WorkThatThrowsGivesTheDefault) {
    FrameLoop loop;
    std::optional<std::string> got;
    loop.scheduler().Start(AwaitThrowingWork(got));
    StepUntil(loop, [&] { return got.has_value(); });
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, "");
}
