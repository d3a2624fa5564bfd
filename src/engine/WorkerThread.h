#pragma once
// One thread that runs jobs one after another, in the order posted. Its end never waits long
// for a job at work: the job is told (Stopping()), given a moment to finish, and otherwise
// left to end with the process, holding only what it owns, so that a stuck decoding can never
// keep the program from exiting.
#include <chrono>
#include <functional>
#include <memory>

namespace engine {

class WorkerThread {
public:
    // How long the end waits for the job at work once it has been told to stop.
    static constexpr std::chrono::milliseconds DEFAULT_END_WAIT{500};

    // threads: false runs every job at once on the caller's thread (a browser without them).
    explicit WorkerThread(bool threads = true, std::chrono::milliseconds endWait = DEFAULT_END_WAIT);
    // Drops the jobs still queued, tells the one at work to stop, waits for it at most endWait.
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    void Post(std::function<void()> job);
    // Jobs posted and not yet finished.
    int Pending() const;
    // True inside a job whose worker is ending: the job should give up as soon as it can.
    static bool Stopping();

private:
    struct Shared;
    static void Run(std::shared_ptr<Shared> shared);
    std::shared_ptr<Shared> _shared;
};

}  // namespace engine
