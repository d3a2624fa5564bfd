/*
 * Runs a frame in a fixed order: input, component starts, fixed updates, updates, sequences,
 * removal of destroyed elements, drawing, end-of-frame hooks. Callbacks go through Guard, so one
 * that throws is logged and the frame goes on with the next.
 */
#include "engine/FrameLoop.h"

#include <exception>
#include <string>

#include "engine/Log.h"

namespace engine {

namespace {
FrameLoop* g_currentLoop = nullptr;
}

FrameLoop::FrameLoop() { MakeCurrent(); }

double FrameLoop::Time() { return g_currentLoop ? g_currentLoop->_time : 0.0; }

FrameLoop::~FrameLoop() {
    _scheduler.Clear();
    // Another loop may have become current since, and its pointers must stay.
    if (g_currentLoop == this) g_currentLoop = nullptr;
    if (Scene::Current() == &_scene) Scene::SetCurrent(nullptr);
    if (Scheduler::Current() == &_scheduler) Scheduler::SetCurrent(nullptr);
}

void FrameLoop::MakeCurrent() {
    g_currentLoop = this;
    Scene::SetCurrent(&_scene);
    Scheduler::SetCurrent(&_scheduler);
}

template <class F>
void FrameLoop::Guard(const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        engine::Log(engine::LogLevel::Warning, std::string(what) + " failed: " + e.what());
    } catch (...) {
        engine::Log(engine::LogLevel::Warning, std::string(what) + " failed");
    }
}

void FrameLoop::CollectComponents(Element* e,
                                  std::vector<std::pair<std::weak_ptr<Element>, Component*>>& out) {
    if (!e->activeSelf() || e->IsDestroyed()) return;
    // Callbacks may change the tree, so Step walks this list instead. The weak reference tells
    // whether the component's owner, and so the raw pointer, still lives.
    for (auto& c : e->components()) out.emplace_back(e->weak_from_this(), c.get());
    for (auto& child : e->children()) CollectComponents(child.get(), out);
}

void FrameLoop::Step(double dt) {
    MakeCurrent();
    ++_frames;
    if (onInput) Guard("input", onInput);

    std::vector<std::pair<std::weak_ptr<Element>, Component*>> comps = std::move(_spareComponents);
    comps.clear();
    CollectComponents(_scene.root(), comps);
    auto alive = [](const std::pair<std::weak_ptr<Element>, Component*>& p) {
        auto e = p.first.lock();
        return e && !e->IsDestroyed() && p.second->enabled;
    };
    for (auto& p : comps) {
        if (alive(p) && !p.second->_started) {
            // Set before the call, so a Start that throws is not tried again.
            p.second->_started = true;
            Guard("component start", [&] { p.second->Start(); });
        }
    }

    _accumulator += dt;
    // From an empty accumulator, a dt of 2.5 steps runs two fixed updates and carries half a step
    // over. The 1e-9 lets a sum that rounding left just short count as a full step.
    while (_accumulator + 1e-9 >= kFixedStep) {
        _accumulator -= kFixedStep;
        for (auto& p : comps)
            if (alive(p)) Guard("fixed update", [&] { p.second->FixedUpdate(float(kFixedStep)); });
    }
    _time += dt;
    for (auto& p : comps)
        if (alive(p)) Guard("update", [&] { p.second->Update(float(dt)); });

    Guard("sequences", [&] { _scheduler.Tick(_time); });
    // Comes after the sequences and before drawing, so what either updates or sequences destroyed
    // is out of the tree when the frame is drawn.
    _scene.FlushDestroyed();
    if (onDraw) Guard("draw", onDraw);
    for (auto& hook : onEndFrame) Guard("end of frame", hook);
    comps.clear();  // no element's memory is held on to till the next frame
    _spareComponents = std::move(comps);
}

}  // namespace engine
