/*
 * Runs posted jobs one at a time, in posting order, on one thread; finishing refuses new jobs but
 * still runs those queued.
 */
#include "host/command_worker.h"

#include <utility>

namespace nimbra {

CommandWorker::CommandWorker() : thread_([this] { Loop(); }) {}

CommandWorker::~CommandWorker() {
    Finish();
}

void CommandWorker::Post(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        if (finishing_) return;
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void CommandWorker::Finish() {
    {
        std::lock_guard lock(mutex_);
        finishing_ = true;
    }
    wake_.notify_one();
    // A job calling this cannot join its own thread, so it returns without waiting.
    if (thread_.joinable() && !OnWorkerThread()) thread_.join();
}

void CommandWorker::Loop() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return finishing_ || !jobs_.empty(); });
            if (jobs_.empty()) return;  // finishing, and nothing left to run
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Runs unlocked, so a job may itself post without deadlock.
        job();
    }
}

}  // namespace nimbra
