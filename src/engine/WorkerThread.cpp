#include "engine/WorkerThread.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace engine {

// What the thread and its owner share: the thread keeps it alive, so that a thread left
// behind at the end touches nothing that has gone.
struct WorkerThread::Shared {
    std::mutex mutex;
    std::condition_variable wake, idle;
    std::deque<std::function<void()>> jobs;
    std::thread thread;
    int pending = 0;
    bool busy = false, noThread = false;
    std::atomic<bool> stop{false};
    std::chrono::milliseconds endWait{0};
    bool threads = true;
};

namespace {

// The worker whose job runs on this thread, if any.
thread_local const std::atomic<bool>* t_stopping = nullptr;

}  // namespace

WorkerThread::WorkerThread(bool threads, std::chrono::milliseconds endWait) : _shared(std::make_shared<Shared>()) {
    _shared->threads = threads;
    _shared->endWait = endWait;
}

WorkerThread::~WorkerThread() {
    std::deque<std::function<void()>> dropped;
    std::unique_lock<std::mutex> lock(_shared->mutex);
    _shared->stop = true;
    dropped.swap(_shared->jobs);
    _shared->pending -= int(dropped.size());
    _shared->wake.notify_all();
    const bool finished = _shared->idle.wait_for(lock, _shared->endWait, [this] { return !_shared->busy; });
    std::thread thread = std::move(_shared->thread);
    lock.unlock();
    if (!thread.joinable()) return;
    if (finished)
        thread.join();  // it returns at once: nothing is left to do
    else
        thread.detach();  // the job holds on; the process ends without it
}

void WorkerThread::Post(std::function<void()> job) {
    std::unique_lock<std::mutex> lock(_shared->mutex);
    if (_shared->threads && !_shared->thread.joinable() && !_shared->noThread) {
        try {
            _shared->thread = std::thread(Run, _shared);
        } catch (...) {
            _shared->noThread = true;
        }
    }
    if (!_shared->threads || _shared->noThread) {
        lock.unlock();
        job();
        return;
    }
    _shared->jobs.push_back(std::move(job));
    ++_shared->pending;
    lock.unlock();
    _shared->wake.notify_one();
}

int WorkerThread::Pending() const {
    std::lock_guard<std::mutex> lock(_shared->mutex);
    return _shared->pending;
}

bool WorkerThread::Stopping() { return t_stopping && t_stopping->load(std::memory_order_relaxed); }

void WorkerThread::Run(std::shared_ptr<Shared> shared) {
    t_stopping = &shared->stop;
    std::unique_lock<std::mutex> lock(shared->mutex);
    for (;;) {
        shared->wake.wait(lock, [&] { return shared->stop || !shared->jobs.empty(); });
        if (shared->jobs.empty()) return;  // stopping, nothing left
        std::function<void()> job = std::move(shared->jobs.front());
        shared->jobs.pop_front();
        shared->busy = true;
        lock.unlock();
        job();
        job = nullptr;  // what it held goes here, on the worker
        lock.lock();
        shared->busy = false;
        --shared->pending;
        shared->idle.notify_all();
    }
}

}  // namespace engine
