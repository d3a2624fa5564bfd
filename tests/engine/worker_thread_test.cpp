// The end of a worker thread never waits long for its job: the job at work is told to stop,
// those queued are dropped, and one that holds on regardless is left behind.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/WorkerThread.h"

using engine::WorkerThread;

namespace {

// What a job did, shared with the test beyond the worker's end.
struct JobLog {
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false, released = false, finished = false, sawStopping = false, laterRan = false;

    void Set(bool JobLog::*flag) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            this->*flag = true;
        }
        changed.notify_all();
    }
    bool WaitFor(bool JobLog::*flag) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return this->*flag; });
    }
    bool Is(bool JobLog::*flag) {
        std::lock_guard<std::mutex> lock(mutex);
        return this->*flag;
    }
};

}  // namespace

TEST(WorkerThread, TheEndReturnsWhileAJobThatIgnoresItHoldsOn) {
    auto log = std::make_shared<JobLog>();
    {
        WorkerThread worker(true, std::chrono::milliseconds(20));
        worker.Post([log] {
            log->Set(&JobLog::started);
            log->WaitFor(&JobLog::released);  // deaf to Stopping()
            log->Set(&JobLog::finished);
        });
        ASSERT_TRUE(log->WaitFor(&JobLog::started));
    }
    EXPECT_FALSE(log->Is(&JobLog::finished));  // the end did not wait for it
    log->Set(&JobLog::released);
    EXPECT_TRUE(log->WaitFor(&JobLog::finished));  // left behind, it still ends on its own
}

TEST(WorkerThread, TheJobAtWorkIsToldToStopAndTheQueuedOnesAreDropped) {
    auto log = std::make_shared<JobLog>();
    {
        WorkerThread worker;
        worker.Post([log] {
            EXPECT_FALSE(WorkerThread::Stopping());
            log->Set(&JobLog::started);
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!WorkerThread::Stopping() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (WorkerThread::Stopping()) log->Set(&JobLog::sawStopping);
            log->Set(&JobLog::finished);
        });
        worker.Post([log] { log->Set(&JobLog::laterRan); });
        ASSERT_TRUE(log->WaitFor(&JobLog::started));
        EXPECT_EQ(worker.Pending(), 2);
    }
    ASSERT_TRUE(log->WaitFor(&JobLog::finished));
    EXPECT_TRUE(log->Is(&JobLog::sawStopping));
    EXPECT_FALSE(log->Is(&JobLog::laterRan));
    EXPECT_FALSE(WorkerThread::Stopping());  // outside a worker's job, never
}

TEST(WorkerThread, WithoutThreadsAJobRunsWhereItIsPosted) {
    WorkerThread worker(false);
    std::thread::id ranOn;
    worker.Post([&ranOn] { ranOn = std::this_thread::get_id(); });
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_EQ(worker.Pending(), 0);
}
