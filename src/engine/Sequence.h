#pragma once
#include "engine/Coroutine.h"
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/Element.h"

namespace engine {

class Scheduler;

// A timed sequence: a coroutine that runs its steps on the frame loop, waiting
// seconds (Wait), one frame (NextFrame) or for an outside answer (Future) between them.
class Sequence {
public:
    struct promise_type {
        double wakeTime = 0.0;
        bool waitFrame = false;
        std::function<bool()> ready;  // for outside answers
        Sequence get_return_object() {
            return Sequence(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence() = default;
    explicit Sequence(Handle h) : _h(h) {}
    Sequence(Sequence&& o) noexcept : _h(o._h) { o._h = {}; }
    Sequence& operator=(Sequence&& o) noexcept {
        if (this != &o) { Reset(); _h = o._h; o._h = {}; }
        return *this;
    }
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence() { Reset(); }

    bool Done() const { return !_h || _h.done(); }
    Handle Release() { Handle h = _h; _h = {}; return h; }

private:
    void Reset() { if (_h) { _h.destroy(); _h = {}; } }
    Handle _h;
};

// Runs every started sequence; one per frame loop. Time is the loop's game time.
class Scheduler {
public:
    Scheduler() = default;
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Starts a sequence: its first step runs at once. With an owner, the sequence
    // ends (is destroyed) as soon as the owner element is gone.
    void Start(Sequence seq, const ElementPtr& owner = nullptr);
    // Resumes every sequence whose wait is over. Called once per frame.
    void Tick(double now);
    double Now() const { return _now; }
    size_t RunningCount() const { return _running.size() + _starting.size(); }
    void Clear();

    static Scheduler* Current();
    static void SetCurrent(Scheduler* s);

private:
    struct Entry {
        Sequence::Handle handle;
        std::weak_ptr<Element> owner;
        bool hasOwner = false;
    };
    bool OwnerGone(const Entry& e) const;
    void Resume(Entry& e);
    std::vector<Entry> _running;
    std::vector<Entry> _starting;
    bool _ticking = false;
    double _now = 0.0;
};

struct WaitAwaiter {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const noexcept {
        auto* s = Scheduler::Current();
        h.promise().wakeTime = (s ? s->Now() : 0.0) + seconds;
        h.promise().waitFrame = false;
        h.promise().ready = nullptr;
    }
    void await_resume() const noexcept {}
};

struct NextFrameAwaiter {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const noexcept {
        h.promise().waitFrame = true;
        h.promise().ready = nullptr;
    }
    void await_resume() const noexcept {}
};

// Until a condition holds: not at all when it already does, else resumed in the first frame
// whose tick finds it true.
struct UntilAwaiter {
    std::function<bool()> holds;
    bool await_ready() const { return holds(); }
    void await_suspend(Sequence::Handle h) const {
        h.promise().waitFrame = false;
        h.promise().wakeTime = 0.0;
        h.promise().ready = holds;
    }
    void await_resume() const noexcept {}
};

inline WaitAwaiter Wait(double seconds) { return {seconds}; }
inline NextFrameAwaiter NextFrame() { return {}; }
inline UntilAwaiter WaitUntil(std::function<bool()> holds) { return {std::move(holds)}; }

// An outside answer (a web request, an ad): resolved once, awaited by a sequence.
template <class T>
class Future {
public:
    Future() : _state(std::make_shared<State>()) {}
    void Resolve(T value) { if (!_state->value) _state->value = std::move(value); }
    bool Ready() const { return _state->value.has_value(); }
    const T& Value() const { return *_state->value; }

    bool await_ready() const noexcept { return Ready(); }
    void await_suspend(Sequence::Handle h) const {
        auto state = _state;
        h.promise().waitFrame = false;
        h.promise().wakeTime = 0.0;
        h.promise().ready = [state] { return state->value.has_value(); };
    }
    T await_resume() const { return *_state->value; }

private:
    struct State { std::optional<T> value; };
    std::shared_ptr<State> _state;
};

}  // namespace engine
