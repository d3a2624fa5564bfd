#include "engine/Background.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace engine {

namespace {

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kThreads = false;  // a thread cannot be made here: jobs run where posted
#else
constexpr bool kThreads = true;
#endif

class Worker {
public:
    ~Worker() {
        std::deque<std::function<void()>> dropped;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _stop = true;
            dropped.swap(_jobs);
            _pending -= int(dropped.size());
        }
        _wake.notify_all();
        if (_thread.joinable()) _thread.join();
    }

    void Post(std::function<void()> job) {
        std::unique_lock<std::mutex> lock(_mutex);
        if (kThreads && !_thread.joinable() && !_noThread) {
            try {
                _thread = std::thread([this] { Run(); });
            } catch (...) {
                _noThread = true;
            }
        }
        if (!kThreads || _noThread) {
            lock.unlock();
            job();
            return;
        }
        _jobs.push_back(std::move(job));
        ++_pending;
        lock.unlock();
        _wake.notify_one();
    }

    int Pending() {
        std::lock_guard<std::mutex> lock(_mutex);
        return _pending;
    }

private:
    void Run() {
        std::unique_lock<std::mutex> lock(_mutex);
        for (;;) {
            _wake.wait(lock, [this] { return _stop || !_jobs.empty(); });
            if (_jobs.empty()) return;  // stopping, nothing left
            std::function<void()> job = std::move(_jobs.front());
            _jobs.pop_front();
            lock.unlock();
            job();
            job = nullptr;  // what it held goes here, on the worker
            lock.lock();
            --_pending;
        }
    }

    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<std::function<void()>> _jobs;
    std::thread _thread;
    int _pending = 0;
    bool _stop = false, _noThread = false;
};

Worker& TheWorker() {
    static Worker worker;
    return worker;
}

}  // namespace

void BackgroundWorker::Post(std::function<void()> job) { TheWorker().Post(std::move(job)); }

int BackgroundWorker::Pending() { return TheWorker().Pending(); }

}  // namespace engine
