/*
 * Runs coroutines step by step on the frame loop. Start runs a sequence to its first wait and
 * stores it if it isn't done; Tick resumes those that are due. The awaiters leave their wait in
 * the promise, where Tick reads it.
 */
#include "engine/Sequence.h"

#include "engine/Log.h"

namespace engine {

namespace {
Scheduler* g_current = nullptr;
}

void Sequence::promise_type::unhandled_exception() {
    // A failing sequence ends; the frame loop goes on.
    try {
        std::rethrow_exception(std::current_exception());
    } catch (const std::exception& e) {
        engine::Log(engine::LogLevel::Warning, std::string("sequence ended by an error: ") + e.what());
    } catch (...) {
        engine::Log(engine::LogLevel::Warning, "sequence ended by an unknown error");
    }
}

Scheduler::~Scheduler() { Clear(); }

void Scheduler::Clear() {
    for (auto& e : _running) if (e.handle) e.handle.destroy();
    for (auto& e : _starting) if (e.handle) e.handle.destroy();
    _running.clear();
    _starting.clear();
}

Scheduler* Scheduler::Current() { return g_current; }
void Scheduler::SetCurrent(Scheduler* s) { g_current = s; }

bool Scheduler::OwnerGone(const Entry& e) const {
    // An expired weak pointer locks to null just as one never set does, so the flag tells them
    // apart.
    if (!e.hasOwner) return false;
    auto owner = e.owner.lock();
    return !owner || owner->IsDestroyed();
}

void Scheduler::Resume(Entry& e) {
    auto& p = e.handle.promise();
    // The old wait must be cleared before resuming, since the step writes its next one while it
    // runs. g_current is restored afterwards because a step may start another sequence.
    p.waitFrame = false;
    p.ready = nullptr;
    p.wakeTime = _now;
    Scheduler* previous = g_current;
    g_current = this;
    e.handle.resume();
    g_current = previous;
}

void Scheduler::Start(Sequence seq, const ElementPtr& owner) {
    Entry e{seq.Release(), owner, owner != nullptr};
    if (!e.handle) return;
    Resume(e);  // the first step runs at once
    if (e.handle.done()) {
        e.handle.destroy();
        return;
    }
    // Something started this frame waits at least until the next frame's tick.
    if (_ticking) _starting.push_back(e); else _running.push_back(e);
}

void Scheduler::Tick(double now) {
    _now = now;
    _ticking = true;
    for (size_t i = 0; i < _running.size(); ++i) {
        Entry& e = _running[i];
        if (!e.handle) continue;
        if (OwnerGone(e)) {
            e.handle.destroy();
            e.handle = {};
            continue;
        }
        auto& p = e.handle.promise();
        // A condition outranks the times. Wait(0.5) begun at 2.0 wakes at 2.5; the margin absorbs
        // rounding.
        bool due = p.ready ? p.ready() : (p.waitFrame || p.wakeTime <= now + 1e-9);
        if (!due) continue;
        Entry copy = e;
        Resume(copy);
        if (copy.handle.done()) {
            copy.handle.destroy();
            _running[i].handle = {};
        }
    }
    _ticking = false;
    // Finished slots are only emptied inside the loop, so its indexes stay valid.
    std::erase_if(_running, [](const Entry& e) { return !e.handle; });
    for (auto& e : _starting) _running.push_back(e);
    _starting.clear();
}

}  // namespace engine
