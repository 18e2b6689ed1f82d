// Sync on a thread of its own: practice never waits for the network. It runs when asked (at
// start, after the day's goal, from the settings), every few minutes while answers wait to be
// sent, and once more at quit for a bounded time. What it brings in waits in an inbox for the
// command thread, which owns the learner's records.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "practice/practice_engine.h"
#include "practice/word_progress.h"
#include "sync/journal.h"
#include "sync/sync_state.h"

namespace quillmere {

// What a sync brought in, for the command thread.
struct SyncInbox {
    std::map<std::string, WordProgress> records;  // replayed from all their answers
    std::vector<std::string> gone;  // words left with no record (all their answers taken back)
    std::int64_t localChangesBefore = 0;  // the records' change count when the sync began
    // Other computers' own lists new here, each with the name of the computer it came from.
    std::vector<std::pair<SharedList, std::string>> lists;
    std::vector<std::string> recordingIndexes;  // other computers' recordings, names and hashes
};

class SyncWorker {
  public:
    // `folder`: the data folder (sync.json, the history). `done` is called on the worker's
    // thread after each sync.
    SyncWorker(std::filesystem::path folder, std::filesystem::path history);
    ~SyncWorker();
    SyncWorker(const SyncWorker&) = delete;
    SyncWorker& operator=(const SyncWorker&) = delete;

    using Done = std::function<void(const SyncOutcome&)>;
    // Before the first sync: what to call after each, the count of local changes, and how
    // long the worker waits between syncs while answers wait to be sent.
    void begin(Done done, const std::atomic<std::int64_t>* localChanges,
               std::chrono::seconds every = std::chrono::minutes(5));

    // What the settings page shows.
    struct Status {
        SyncState state;
        bool running = false;
        bool needsPassword = false;  // a WebDAV target without a password this session
        std::string passwordKept;    // "secret": in the secret store; "session": until quit
    };
    Status status();
    // Whether there is somewhere to sync to (asks no secret store, unlike status()).
    bool on();
    // A new target (and password, when given: empty keeps the one there is) and name, then a
    // sync. Another target than before starts anew there: nothing of the old one is read.
    // Throws std::invalid_argument (in Chinese) for a target that cannot be used.
    void configure(const SyncTarget& target, const std::string& password, const std::string& name);
    // Sync off: the target forgotten (with its password), the journals left where they are.
    void turnOff();
    // While one is held, no sync runs (a restore replaces the history a sync writes into):
    // taking one waits for a sync under way to end.
    class Hold {
      public:
        explicit Hold(SyncWorker& worker);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

      private:
        SyncWorker& worker_;
    };
    // After a restore: every other computer's journals are read again (what the restored
    // history has already is passed over).
    void forgetSeen();
    // A sync as soon as the worker is free, with the rules records are replayed by and the
    // learner's own lists as they are now.
    void request(const ScheduleRules& rules, SyncLocal local);
    // An answer was given: sent at the next sync, or within `every` at most.
    void noteAnswer(const ScheduleRules& rules);
    // What the last sync brought in, once.
    std::optional<SyncInbox> take();
    // Until no sync runs or is asked for (tests).
    void wait();
    // At quit: a sync of the answers still waiting, within `budget`, then the thread ends.
    void finish(std::chrono::milliseconds budget);

  private:
    void loop();
    // Another place to sync to, or none; under mutex_.
    void retarget(const SyncTarget& target);
    void runOnce(std::unique_lock<std::mutex>& lock);
    std::string passwordLocked();

    std::filesystem::path folder_;
    std::filesystem::path history_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    SyncState state_;
    Done done_;
    const std::atomic<std::int64_t>* localChanges_ = nullptr;
    std::chrono::seconds every_{300};
    ScheduleRules rules_;
    SyncLocal local_;
    std::string sessionPassword_;
    bool asked_ = false;
    bool answersWaiting_ = false;
    bool running_ = false;
    bool quitting_ = false;
    int held_ = 0;
    std::atomic<bool> stop_{false};
    std::optional<SyncInbox> inbox_;
    std::thread thread_;  // last: started once the members above exist
};

}  // namespace quillmere
