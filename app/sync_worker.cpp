/*
 * Runs syncs on a background thread and hands what they bring in to whoever calls take().
 * request() and noteAnswer() leave flags and the newest rules; loop() waits on wake_, and
 * runOnce() copies the state under mutex_, works without the lock, then merges its results into
 * state_ and inbox_. idle_ tells Hold, wait() and finish() that a run is over. begin() has to come
 * before the first sync, since it loads the saved state and starts the thread.
 */
#include "app/sync_worker.h"

#include <set>
#include <stdexcept>

#include "base/boot_log.h"
#include "history/study_history.h"
#include "library/word_list.h"
#include "sync/folder_storage.h"
#include "sync/record_replay.h"
#include "sync/secret_store.h"
#include "sync/sync_pass.h"
#include "sync/webdav_storage.h"

namespace quillmere {
namespace {

std::int64_t secondsNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

SecretKey keyOf(const SyncTarget& t) {
    return {t.address, t.account};
}

}  // namespace

SyncWorker::SyncWorker(std::filesystem::path folder, std::filesystem::path history)
    : folder_(std::move(folder)), history_(std::move(history)) {}

SyncWorker::~SyncWorker() {
    finish(std::chrono::milliseconds(0));
}

// A second call while the thread exists changes nothing. localChanges is kept as a bare pointer
// and read as a run starts, so the counter must outlive the thread; null counts as 0.
void SyncWorker::begin(Done done, const std::atomic<std::int64_t>* localChanges,
                       std::chrono::seconds every) {
    std::lock_guard lock(mutex_);
    if (thread_.joinable()) return;
    state_ = SyncState::load(folder_);
    done_ = std::move(done);
    localChanges_ = localChanges;
    every_ = every;
    thread_ = std::thread([this] { loop(); });
}

SyncWorker::Status SyncWorker::status() {
    std::lock_guard lock(mutex_);
    Status s;
    s.state = state_;
    s.running = running_ || asked_;
    if (state_.target.kind == "webdav") {
        if (!sessionPassword_.empty()) {
            s.passwordKept = "session";
        }
        // The store is asked each time: the desktop may have locked or cleared it.
        if (s.passwordKept.empty() && lookUpSecret(keyOf(state_.target))) s.passwordKept = "secret";
        s.needsPassword = s.passwordKept.empty();
    }
    return s;
}

// The target is checked before the lock is taken, and a refusal leaves state_ untouched. Fields
// the chosen kind does not use are emptied, so a stray folder path beside an unchanged WebDAV
// address does not look like a new place.
void SyncWorker::configure(const SyncTarget& target, const std::string& password,
                           const std::string& name) {
    SyncTarget checked = target;
    if (checked.kind == "webdav") {
        try {
            checked.address = checkedWebDavAddress(target.address);
        } catch (const StorageError&) {
            throw std::invalid_argument(
                "WebDAV 地址不对：请填写以 https:// 开头的完整地址，例如 "
                "https://dav.jianguoyun.com/dav/");
        }
        if (checked.account.empty()) throw std::invalid_argument("请填写网盘的账号");
        checked.folder.clear();
    } else if (checked.kind == "folder") {
        std::error_code ec;
        if (checked.folder.empty() || !std::filesystem::path(checked.folder).is_absolute() ||
            !std::filesystem::is_directory(checked.folder, ec))
            throw std::invalid_argument("同步文件夹不存在：请选择一个已有的文件夹");
        checked.address.clear();
        checked.account.clear();
    } else {
        throw std::invalid_argument("请选择同步方式");
    }
    std::unique_lock lock(mutex_);
    if (checked.kind == "webdav" && password.empty() && sessionPassword_.empty() &&
        !(checked == state_.target && lookUpSecret(keyOf(checked))))
        throw std::invalid_argument("请填写应用密码");
    // This comes before the password is stored: retarget() clears the session password and would
    // wipe a new one set earlier.
    if (!(checked == state_.target)) retarget(checked);
    if (!name.empty()) state_.name = name;
    if (checked.kind == "webdav" && !password.empty()) {
        std::string why;
        // Kept in the desktop's store where there is one; otherwise only until quit.
        if (storeSecret(keyOf(checked), password, why)) {
            sessionPassword_.clear();
        } else {
            nimbra::WriteBootLog("sync: the password is kept for this session only: " + why);
            sessionPassword_ = password;
        }
    }
    if (!state_.save(folder_)) nimbra::WriteBootLog("sync: cannot write sync.json");
}

void SyncWorker::turnOff() {
    std::lock_guard lock(mutex_);
    retarget({});
    if (!state_.save(folder_)) nimbra::WriteBootLog("sync: cannot write sync.json");
}

// Call with mutex_ held. The secret is cleared first because its key is made from the old target,
// which the last line overwrites. The computer's name and the words in replay stay.
void SyncWorker::retarget(const SyncTarget& target) {
    // What was sent or read, and the password, belong to the old place.
    if (state_.target.kind == "webdav") clearSecret(keyOf(state_.target));
    sessionPassword_.clear();
    state_.sent = SyncSent{};
    state_.seen.clear();
    state_.last = SyncOutcome{};
    state_.target = target;
}

bool SyncWorker::on() {
    std::lock_guard lock(mutex_);
    return !state_.target.kind.empty();
}

SyncWorker::Hold::Hold(SyncWorker& worker) : worker_(worker) {
    std::unique_lock lock(worker_.mutex_);
    // Counted before the wait: unless the worker is quitting, loop() starts no run while held_ is
    // above zero, so none slips in after the current one. The wait releases the mutex, which that
    // run needs to finish.
    ++worker_.held_;
    worker_.idle_.wait(lock, [&] { return !worker_.running_; });
}

SyncWorker::Hold::~Hold() {
    std::lock_guard lock(worker_.mutex_);
    --worker_.held_;
    // A request made meanwhile left asked_ set; without this wake it would wait out the rest of
    // every_.
    worker_.wake_.notify_all();
}

// A run under way has its own copy of seen and writes it back at its next save, so the clearing
// lasts only if no sync is running, as under a Hold.
void SyncWorker::forgetSeen() {
    std::lock_guard lock(mutex_);
    state_.seen.clear();
    if (!state_.save(folder_)) nimbra::WriteBootLog("sync: cannot write sync.json");
}

// asked_ is a flag, not a count: several requests before a run become one, with the newest rules
// and lists. A request made during a run sets the flag again and leads to another.
void SyncWorker::request(const ScheduleRules& rules, SyncLocal local) {
    std::lock_guard lock(mutex_);
    rules_ = rules;
    local_ = std::move(local);
    if (state_.target.kind.empty()) return;
    asked_ = true;
    wake_.notify_all();
}

// This does not wake the worker. The flag is noticed when the wait in loop() times out, so answers
// given close together can go out in one sync.
void SyncWorker::noteAnswer(const ScheduleRules& rules) {
    std::lock_guard lock(mutex_);
    rules_ = rules;
    answersWaiting_ = true;
}

std::optional<SyncInbox> SyncWorker::take() {
    std::lock_guard lock(mutex_);
    // During a run, replay may already name words whose records are not in this inbox yet;
    // clearing it then would lose them if the program stopped.
    if (inbox_ && !running_) {
        // Taken in by the caller now: nothing is left to make again.
        state_.replay.clear();
        if (!state_.save(folder_)) nimbra::WriteBootLog("sync: cannot write sync.json");
    }
    return std::exchange(inbox_, std::nullopt);
}

void SyncWorker::wait() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return (!running_ && !asked_) || !thread_.joinable(); });
}

void SyncWorker::finish(std::chrono::milliseconds budget) {
    {
        std::lock_guard lock(mutex_);
        if (!thread_.joinable()) return;
        quitting_ = true;
        if (answersWaiting_ && !state_.target.kind.empty() && budget.count() > 0) asked_ = true;
        wake_.notify_all();
    }
    if (budget.count() > 0) {
        std::unique_lock lock(mutex_);
        idle_.wait_for(lock, budget, [&] { return !running_ && !asked_; });
    }
    // Set after the budget is spent, so a sync that fits in it is not cut short. The mutex is free
    // here because the thread needs it to end.
    stop_ = true;  // a request under way ends now
    thread_.join();
}

std::string SyncWorker::passwordLocked() {
    if (!sessionPassword_.empty()) return sessionPassword_;
    return lookUpSecret(keyOf(state_.target)).value_or("");
}

void SyncWorker::loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait_for(lock, every_, [&] { return (asked_ && !held_) || quitting_; });
        if (held_ && !quitting_) continue;
        // A failed run sets answersWaiting_ again, so that flag is ignored at quit; otherwise a
        // sync that keeps failing would never let the thread end. A sync already asked for still
        // runs.
        if (asked_ || (answersWaiting_ && !quitting_ && !state_.target.kind.empty())) {
            runOnce(lock);
            idle_.notify_all();
            continue;
        }
        if (quitting_) break;
    }
    idle_.notify_all();
}

void SyncWorker::runOnce(std::unique_lock<std::mutex>& lock) {
    // This flag and answersWaiting_ are cleared before the work, so a request or answer arriving
    // during it sets them afresh and is not lost.
    asked_ = false;
    if (state_.target.kind.empty()) return;
    running_ = true;
    answersWaiting_ = false;
    SyncState state = state_;
    const ScheduleRules rules = rules_;
    const SyncLocal local = local_;
    const std::string password = state.target.kind == "webdav" ? passwordLocked() : "";
    const std::int64_t changesBefore = localChanges_ ? localChanges_->load() : 0;
    lock.unlock();

    SyncOutcome outcome;
    outcome.at = secondsNow();
    SyncInbox inbox;
    inbox.localChangesBefore = changesBefore;
    // Saved as it goes: a stop part-way reads and sends nothing twice.
    const auto save = [&] {
        std::lock_guard guard(mutex_);
        // configure() or turnOff() may have changed the target meanwhile; progress at the old
        // place must not overwrite the emptied marks of the new one.
        if (state_.target == state.target) {
            state_.sent = state.sent;
            state_.seen = state.seen;
            state_.names = state.names;
            state_.lists = state.lists;
            if (!state_.save(folder_)) nimbra::WriteBootLog("sync: cannot write sync.json");
        }
    };
    try {
        if (state.target.kind == "webdav" && password.empty()) {
            // Without a secret store the password lasts until quit: asked for again.
            outcome.error = "请输入应用密码：这台电脑没有密码库，密码只保存到退出程序为止";
            throw std::invalid_argument("no password this session");
        }
        std::unique_ptr<SyncStorage> storage;
        if (state.target.kind == "webdav") {
            storage = std::make_unique<WebDavStorage>(
                WebDavAccount{state.target.address, state.target.account, password}, &stop_);
        } else {
            storage = std::make_unique<FolderStorage>(state.target.folder);
        }
        StudyHistory history(history_);
        if (!history.available()) throw std::runtime_error("history: " + history.error());
        history.waitForLocks(5000);
        history.own(state.device, state.sent.seq);
        const SyncPassResult pass =
            runSyncPass(*storage, history, state, outcome.at, kMaxSpellingBytes, local, save);
        for (const SyncPassResult::List& l : pass.lists) inbox.lists.push_back({l.list, l.from});
        inbox.recordingIndexes = pass.recordingIndexes;
        // Words left from an earlier sync that was never taken in are replayed too: b and c from
        // this pass with a and b left over make a, b and c. The list is saved before the replay,
        // since the pass may already have marked those answers as read and a restart would not
        // bring them up again.
        std::set<std::string> words(pass.words.begin(), pass.words.end());
        words.insert(state.replay.begin(), state.replay.end());
        {
            std::lock_guard guard(mutex_);
            state_.replay.assign(words.begin(), words.end());
            if (!state_.save(folder_)) nimbra::WriteBootLog("sync: cannot write sync.json");
        }
        replayWords(history, words, rules,
                    [&](const std::string& word, std::optional<WordProgress> record) {
                        if (record)
                            inbox.records[word] = *record;
                        else
                            inbox.gone.push_back(word);
                    });
        outcome.ok = true;
        outcome.received = pass.received;
        outcome.sent = pass.sent;
        outcome.from.assign(pass.from.begin(), pass.from.end());
        outcome.newer.assign(pass.newer.begin(), pass.newer.end());
        nimbra::WriteBootLog("sync: " + std::to_string(pass.received) + " answers in, " +
                             std::to_string(pass.takenBack) + " taken back, " +
                             std::to_string(pass.sent) + " out, " +
                             std::to_string(storage->requests) + " requests");
    } catch (const StorageError& e) {
        outcome.error = faultMessage(e.fault);
        // The detail names the request, never the password.
        nimbra::WriteBootLog(std::string("sync failed: ") + e.what());
    } catch (const std::invalid_argument& e) {
        nimbra::WriteBootLog(std::string("sync not run: ") + e.what());
    } catch (const std::exception& e) {
        outcome.error = "同步失败：学习记录暂时不可用";
        nimbra::WriteBootLog(std::string("sync failed: ") + e.what());
    }

    lock.lock();
    running_ = false;
    if (!outcome.ok) answersWaiting_ = true;  // tried again within `every_`
    if (state_.target == state.target) {
        state_.last = outcome;
        if (!state_.save(folder_)) nimbra::WriteBootLog("sync: cannot write sync.json");
    }
    if (!inbox.records.empty() || !inbox.gone.empty() || !inbox.lists.empty() ||
        !inbox.recordingIndexes.empty()) {
        // The previous inbox has not been taken, so the two become one. A newer record replaces
        // the older one for the same word, and the lower change count stays: 12 from the first
        // sync and 15 from this one give 12, which covers local changes made since the first
        // began.
        if (inbox_) {
            for (auto& r : inbox.recordingIndexes) inbox_->recordingIndexes.push_back(std::move(r));
            for (auto& l : inbox.lists) inbox_->lists.push_back(std::move(l));
            for (auto& [word, record] : inbox.records) inbox_->records[word] = record;
            inbox_->gone.insert(inbox_->gone.end(), inbox.gone.begin(), inbox.gone.end());
            inbox_->localChangesBefore =
                std::min(inbox_->localChangesBefore, inbox.localChangesBefore);
        } else {
            inbox_ = std::move(inbox);
        }
    }
    // Copied under the lock but called without it, so the callback can use take() or status(),
    // which lock mutex_ themselves. The inbox is already filled by then.
    const Done done = done_;
    lock.unlock();
    if (done) done(outcome);
    lock.lock();
}

}  // namespace quillmere
