#include "engine/Background.h"

#include "engine/WorkerThread.h"

namespace engine {

namespace {

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kThreads = false;  // a thread cannot be made here: jobs run where posted
#else
constexpr bool kThreads = true;
#endif

WorkerThread& TheWorker() {
    static WorkerThread worker(kThreads);
    return worker;
}

}  // namespace

void BackgroundWorker::Post(std::function<void()> job) { TheWorker().Post(std::move(job)); }

int BackgroundWorker::Pending() { return TheWorker().Pending(); }

bool BackgroundWorker::Stopping() { return WorkerThread::Stopping(); }

}  // namespace engine
