#pragma once
// Work done away from the main thread, so that the frame loop never waits for it: a timed
// sequence hands it to the worker and awaits its result (co_await), looked for between frames.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "engine/Sequence.h"

namespace engine {

// The engine's one worker thread: jobs run one after another in the order posted. Nothing
// on the main thread ever waits for a job, not even at the end of the sequence that posted
// it. At the program's end those still queued are dropped and the job at work is told to
// stop (Stopping()); the end waits for it only briefly (engine/WorkerThread.h). Where no
// thread can be had (a browser build without threads, or the system refuses
// one), a job runs at once on the caller's thread.
class BackgroundWorker {
public:
    static void Post(std::function<void()> job);
    // Jobs posted and not yet finished.
    static int Pending();
    // True inside a job when the program is ending: long work gives up as soon as it can.
    static bool Stopping();
};

// The result of work() done on the worker, awaited by a sequence. work must not touch what
// the main thread uses; what it makes is handed over whole. Anything work throws (only
// running out of memory can) gives a default T. When the awaiting sequence ends first, the
// result is dropped on the worker.
template <class T>
class Background {
public:
    template <class Work>
    explicit Background(Work work) : _state(std::make_shared<State>()) {
        BackgroundWorker::Post([state = _state, work = std::move(work)]() mutable {
            try {
                state->value = work();
            } catch (...) {
                state->value.reset();
            }
            state->done.store(true, std::memory_order_release);
        });
    }
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

    bool Done() const { return _state->done.load(std::memory_order_acquire); }

    bool await_ready() const noexcept { return Done(); }
    void await_suspend(Sequence::Handle h) const {
        auto state = _state;
        h.promise().waitFrame = false;
        h.promise().wakeTime = 0.0;
        h.promise().ready = [state] { return state->done.load(std::memory_order_acquire); };
    }
    T await_resume() { return _state->value ? std::move(*_state->value) : T{}; }

private:
    struct State {
        std::optional<T> value;
        std::atomic<bool> done{false};
    };
    std::shared_ptr<State> _state;
};

}  // namespace engine
