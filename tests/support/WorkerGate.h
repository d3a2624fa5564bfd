#pragma once
// Holds the engine's worker: a job posted first that waits until Release(), so that what is
// posted after it waits too. A gate never released opens by itself after a while, so that a
// frame loop wrongly waiting for the worker fails its test instead of hanging it.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/Background.h"

class WorkerGate {
public:
    WorkerGate() : _state(std::make_shared<State>()) {
        engine::BackgroundWorker::Post([state = _state] {
            std::unique_lock<std::mutex> lock(state->mutex);
            state->open.wait_for(lock, std::chrono::seconds(10), [&] { return state->released; });
        });
    }
    ~WorkerGate() { Release(); }
    void Release() {
        {
            std::lock_guard<std::mutex> lock(_state->mutex);
            _state->released = true;
        }
        _state->open.notify_all();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable open;
        bool released = false;
    };
    std::shared_ptr<State> _state;
};

// Waits (a bounded time) until the worker has finished everything posted to it.
inline bool WorkerIdle(std::chrono::milliseconds within = std::chrono::seconds(10)) {
    const auto until = std::chrono::steady_clock::now() + within;
    while (engine::BackgroundWorker::Pending() > 0) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
