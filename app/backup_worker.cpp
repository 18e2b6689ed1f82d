/*
 * Runs one backup at a time on a thread of its own: start() claims the busy flag, joins the
 * finished thread and hands over the snapshot, and wait() joins what remains.
 */
#include "app/backup_worker.h"

#include <memory>
#include <stdexcept>

namespace quillmere {

bool BackupWorker::start(BackupSnapshot snapshot, std::filesystem::path target, Done done) {
    if (busy_.exchange(true)) return false;
    std::lock_guard lock(mutex_);
    if (thread_.joinable()) thread_.join();  // the last one, finished
    auto job = std::make_shared<BackupSnapshot>(std::move(snapshot));
    thread_ =
        std::thread([this, job, target = std::move(target), done = std::move(done)]() mutable {
            BackupOutcome out;
            std::string error;
            try {
                out = writeBackup(*job, target);
            } catch (const std::exception& e) {
                error = e.what();
            }
            job.reset();
            // Cleared before done runs, so a new start() may already come in; its join then waits
            // for done to return.
            busy_ = false;
            done(out, error);
        });
    return true;
}

void BackupWorker::wait() {
    std::lock_guard lock(mutex_);
    if (thread_.joinable()) thread_.join();
}

}  // namespace quillmere
