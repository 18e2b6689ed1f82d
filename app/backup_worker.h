// Writes backups on a thread of its own: a heavy history takes seconds to copy and pack, and
// practice goes on meanwhile. One backup at a time.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "app/backups.h"

namespace quillmere {

class BackupWorker {
  public:
    BackupWorker() = default;
    BackupWorker(const BackupWorker&) = delete;
    BackupWorker& operator=(const BackupWorker&) = delete;
    ~BackupWorker() { wait(); }

    // Writes the snapshot into `target`, then calls `done` on the worker's thread with what
    // was written, or with the reason (in Chinese) it could not be. False, and nothing done,
    // while another backup is being written.
    using Done = std::function<void(const BackupOutcome& out, const std::string& error)>;
    bool start(BackupSnapshot snapshot, std::filesystem::path target, Done done);
    bool busy() const { return busy_; }
    // Until the backup being written (if any) is done.
    void wait();

  private:
    std::mutex mutex_;  // for thread_
    std::thread thread_;
    std::atomic<bool> busy_{false};
};

}  // namespace quillmere
