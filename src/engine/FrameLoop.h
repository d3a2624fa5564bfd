#pragma once
#include <functional>
#include <vector>

#include "engine/Element.h"
#include "engine/Sequence.h"

namespace engine {

// One thread, one frame at a time: input → fixed steps → component updates →
// sequences → end-of-frame destruction → draw → end-of-frame hooks.
class FrameLoop {
public:
    static constexpr double kFixedStep = 0.005;
    static constexpr double kHeadlessFrame = 1.0 / 60.0;

    FrameLoop();
    ~FrameLoop();
    FrameLoop(const FrameLoop&) = delete;
    FrameLoop& operator=(const FrameLoop&) = delete;

    Scene& scene() { return _scene; }
    Scheduler& scheduler() { return _scheduler; }

    // Runs one frame of dt seconds.
    void Step(double dt);
    double time() const { return _time; }
    long frameCount() const { return _frames; }

    // Hooks, each optional. Exceptions from hooks are logged, never escape.
    std::function<void()> onInput;
    std::function<void()> onDraw;
    std::vector<std::function<void()>> onEndFrame;

    // Makes this loop's scene and scheduler the current ones (for Destroy and Wait).
    void MakeCurrent();
    // The running game time in seconds of the current loop (0 without one).
    static double Time();

private:
    void CollectComponents(Element* e, std::vector<std::pair<std::weak_ptr<Element>, Component*>>& out);
    template <class F>
    void Guard(const char* what, F&& f);

    Scene _scene;
    Scheduler _scheduler;
    // The last frame's list of components, kept so a frame's list reuses its memory (a Step
    // within a Step finds it taken and makes its own).
    std::vector<std::pair<std::weak_ptr<Element>, Component*>> _spareComponents;
    double _time = 0.0;
    double _accumulator = 0.0;
    long _frames = 0;
};

}  // namespace engine
