// The one thread the bridge's commands run on, in the order they came: the window's thread
// never waits on the disk or a query. Whatever a command reaches (the learner's records, the
// history, the lists) is reached from this thread only; the window is reached through
// PlatformWindow::OnWindowThread, the page through the script queue.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace nimbra {

class CommandWorker {
  public:
    CommandWorker();
    // Finish(), then the thread is joined.
    ~CommandWorker();
    CommandWorker(const CommandWorker&) = delete;
    CommandWorker& operator=(const CommandWorker&) = delete;

    // Queues `job` behind the ones already queued; dropped once Finish() has been called.
    void Post(std::function<void()> job);
    // Runs every job already queued, then stops; returns when the last one has run.
    void Finish();
    bool OnWorkerThread() const { return std::this_thread::get_id() == thread_.get_id(); }

  private:
    void Loop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool finishing_ = false;
    std::thread thread_;  // last: started once the members above exist
};

}  // namespace nimbra
