// The learner's records and where they are kept: the progress store with its file, the
// scheduler that changes the records, and the study history every answer is added to. Every
// change goes through here, so a record is never changed without being saved and recorded.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/model_worker.h"
#include "app/outcomes.h"
#include "app/sync_worker.h"
#include "history/study_history.h"
#include "practice/clock.h"
#include "practice/practice_engine.h"
#include "progress/progress_file.h"
#include "progress/progress_store.h"

namespace quillmere {

// Files of the history's that a backup works in; one left by a stop is removed at start.
inline constexpr const char* kExportSuffix = ".export";
inline constexpr const char* kRestoringSuffix = ".restoring";
inline constexpr const char* kCopiedSuffix = ".restored";
// A restore's parts, staged whole before any is switched in: the restored words.json beside
// the learner's, and the intent that names what is to be switched. With the intent there, the
// next start finishes the switch; without it, the staged parts are only copies and go.
inline constexpr const char* kStagedProgressSuffix = ".restoring";
inline constexpr const char* kRestoreIntentName = "restore-intent";

class LearnerRecords {
  public:
    explicit LearnerRecords(ProgressFile::PathFn progressPath = progressFilePath,
                            Clock clock = systemNow);
    LearnerRecords(const LearnerRecords&) = delete;
    LearnerRecords& operator=(const LearnerRecords&) = delete;

    // How the history is opened; a test holds the start's upgrade here to see what waits for it.
    using HistoryOpener =
        std::function<std::unique_ptr<StudyHistory>(const std::filesystem::path&)>;
    void setHistoryOpener(HistoryOpener open) { opener_ = std::move(open); }
    // Finishes a restore a stop cut off and begins opening the history, while the caller reads
    // what else the start needs. load() begins it when the caller has not.
    void openHistory();
    // Reads words.json (or its backup) and takes the history beside it; true when there was
    // no progress at all: the learner's very first session. A history that must first make
    // its summaries from every answer is upgraded meanwhile, off the command thread: the first
    // word does not wait for it, anything that needs the history does (see historyPreparing).
    bool load();

    const ProgressStore& store() const { return store_; }
    const Settings& settings() const { return store_.settings; }
    const WordProgress* record(const std::string& id) const { return engine_.find(id); }
    bool isMastered(const std::string& id) const { return engine_.isMastered(id); }
    const PracticeEngine& engine() const { return engine_; }
    // The words to ask again soon, saved with the records at the next save.
    std::vector<Relearn>& relearning() { return store_.relearn; }
    std::filesystem::path progressPath() const { return file_.path(); }
    // What the start found of words.json that the learner should be told; empty: nothing.
    const std::string& progressNotice() const { return file_.notice(); }
    std::int32_t lastSavedAt() const { return store_.lastSavedAt; }
    std::int64_t now() const { return clock_(); }

    // One answer, as judged.
    struct Answer {
        std::string word;
        std::string book;         // the active book, for the history and its summary
        std::string claimedBook;  // the book a new record is claimed by; empty: none
        TypedAnswer typed;
        bool keepsRecord = true;  // false: free copy-typing, which only the history keeps
        int slot = 0;
        Attempt attempt;
    };
    // The scheduler's change to the word's record, not yet saved.
    void apply(const Answer& answer);
    // After apply: the book's summary, the file saved, the answer added to the history.
    AnswerOutcome commit(const Answer& answer, std::int32_t mastered, std::int32_t total);

    // What an undo of the last answer puts back: the word's record (none: the word was new)
    // and the relearning queue as they were before it, and when the answer was recorded.
    struct Undo {
        std::string word;
        std::optional<WordProgress> before;
        std::vector<Relearn> relearn;
        std::int64_t at = 0;
        std::string book;
    };
    // The record and the queue put back, not yet saved.
    void unapply(const Undo& undo);
    // After unapply: the book's summary, the file saved, the answer taken out of the history.
    SaveOutcome commitUndo(const Undo& undo, std::int32_t mastered, std::int32_t total);

    void setBookSummary(const std::string& book, std::int32_t mastered, std::int32_t total) {
        store_.setBookSummary(book, 1, mastered, total);
    }
    SaveOutcome setSettings(const Settings& next);
    SaveOutcome setLastBook(const std::string& id);
    SaveOutcome save();
    // True while the last save failed: the next change, or the close, tries again.
    bool unsaved() const { return unsaved_; }
    // Forgets every record and summary, and saves; the history stays.
    SaveOutcome reset();
    // Takes a restored store in place of this one and saves it; false (nothing changed) when
    // it cannot be saved, with the reason in `error`.
    bool replaceStore(ProgressStore restored, std::string& error);
    // The restore's plan: its staged words.json, the intent file; see kRestoreIntentName.
    std::filesystem::path stagedProgressPath() const {
        return file_.path().string() + kStagedProgressSuffix;
    }
    std::filesystem::path restoreIntentPath() const {
        return file_.path().parent_path() / kRestoreIntentName;
    }
    // The backup's own lists, staged with the rest; the library switches them in.
    std::filesystem::path stagedListsPath() const {
        return file_.path().parent_path() / "books.restoring";
    }
    // True while a restore's intent is there: its switch is under way, or was cut off.
    bool restoreUnderWay() const;
    // Switches the restored history in (the current one kept aside), when it is staged.
    void switchRestoredHistory();
    // Removes the intent and the staged words.json: the restore is whole.
    void endRestore();
    // Once the restored history is in place too: records without a memory state get it from
    // that history (not from the one before the restore), and mastery follows the rule.
    void completeRestore() { fillMemoryStates(false); }
    // A heavy history's memory states are replayed off the command thread at the first start
    // that needs them: the first word does not wait. Taken in here once ready (true then).
    bool takeFilledStates();
    ~LearnerRecords();

    // Sync: this installation's id, the count of records changed here (each answer and undo),
    // and what a sync brought in, taken in. A word changed here since the sync began is
    // replayed again from this history, which has both. True when any record changed.
    const std::string& deviceId() const { return deviceId_; }
    const std::atomic<std::int64_t>& localChanges() const { return localChanges_; }
    bool takeSynced(const SyncInbox& inbox);
    // Settings changed on another computer later than here: applied and saved. True when any
    // setting changed.
    bool takeSyncedSettings();
    ScheduleRules scheduleRules() const { return engine_.rules(); }

    // The study history. Every call that reads or writes it waits for an upgrade under way.
    bool historyAvailable() {
        StudyHistory* h = history();
        return h && h->available();
    }
    std::string historyError() {
        StudyHistory* h = history();
        return h ? h->error() : "not started";
    }
    // True while the start's upgrade of the history runs: what only shows the history can say
    // so instead of waiting. Once it has ended, its history is taken in here.
    bool historyPreparing();
    std::filesystem::path historyPath() const;
    // Removes the working files of an export or a restore (and any a stop left behind).
    void removeWorkFiles();
    // Closes the history, runs `change` on its files, and opens it again.
    template <typename Change>
    void withHistoryClosed(Change&& change) {
        history();
        history_.reset();
        change();
        history_ = std::make_unique<StudyHistory>(historyPath());
        ownHistory();
        report_.reset();  // another history: the report is made again
    }
    // Names the copies being written into folders of the learner's choosing (exports); those a
    // stop left behind are removed at the next start.
    std::filesystem::path unfinishedWrites() const {
        return file_.path().parent_path() / "unfinished-writes";
    }
    // Distinct words answered since local midnight (今日词); 0 without a history.
    std::int64_t wordsToday();
    // Words met for the first time since local midnight; nothing without a history.
    std::optional<std::int64_t> newWordsToday();
    HistoryStats historyStats(int days, int wrongWords);
    std::vector<std::string> weakWords();
    // The first `most` weak words where it is not negative.
    std::vector<WeakWord> weakList(std::int64_t most = -1);
    // The words answered today, in the order they were first answered.
    std::vector<std::string> wordsAnsweredToday();
    std::unordered_map<std::string, std::int64_t> lastMisses(const std::vector<std::string>& words);
    std::int64_t weakCount();
    std::vector<WrongWord> mostWrongKeys(int limit);
    // Reviews due on each of `days` local days from today: overdue ones count today.
    std::vector<std::int32_t> dueForecast(int days) const;
    // Reviews due by the end of today, the overdue ones among them.
    std::int32_t dueToday() const { return dueForecast(1).front(); }

    // The memory model against the history: the last report, whether a newer one is being
    // made, and the last fit kept. Asking starts a new report when none is under way.
    struct MemoryStatus {
        std::optional<MemoryReport> report;
        bool working = false;
        std::optional<ModelFit> fit;
    };
    MemoryStatus memory();
    // Fits the model to the history now, off the command thread; false while a job runs or
    // without a history.
    bool fitModel();

  private:
    // The history, once open: waits for the start's upgrade while it runs.
    StudyHistory* history();
    // What the start reads of a history just opened: its fit, its owner, the settings synced
    // into it, the memory states it replays.
    void historyOpened();
    ScheduleRules rulesOf(const Settings& settings) const;
    // The history's answers are this installation's, counted past what sync has sent.
    void ownHistory();
    void noteChange(const std::string& word);
    // A finished report taken in; its fit, if any, kept with the history and used when it
    // predicts better than the defaults.
    void takeReport();
    // `ownFit`: a fit of its own (not asked for), skipped when no review came since the last.
    bool startReport(bool fit, std::chrono::seconds after = std::chrono::seconds(0),
                     bool ownFit = false);
    // Records from before the memory model (or whose state no answer can give) get it:
    // replayed from the history where it has their answers, else from their ease rule's fields,
    // saved when any changed; then every record's mastery follows today's rule.
    // `background`: many to replay, so replayed on a thread of their own (takeFilledStates).
    void fillMemoryStates(bool background);
    // The records without a memory state, once those out of range are set aside.
    std::set<std::string> statesToFill();
    void replayOrConvert(const std::set<std::string>& missing);
    // A word waiting for the background replay is answered: its state from its own answers now.
    void fillOneState(const std::string& word);
    // At start, before anything is read: a restore a stop cut off part-way is finished (its
    // intent is there), or its staged copies removed (the switch never began).
    void finishStagedRestore();

    Clock clock_;
    ProgressStore store_;
    ProgressFile file_;
    PracticeEngine engine_;
    std::unique_ptr<StudyHistory> history_;
    // The history being opened (and upgraded) on a thread of its own; taken into history_.
    std::future<std::unique_ptr<StudyHistory>> opening_;
    HistoryOpener opener_ = [](const std::filesystem::path& file) {
        return std::make_unique<StudyHistory>(file);
    };
    bool historyBegun_ = false;
    bool toTake_ = false;  // historyOpened() is due once the history is open
    bool unsaved_ = false;
    fsrs::Parameters parameters_ = fsrs::kDefaultParameters;  // fitted, or the defaults
    // Records waiting for the background replay, and what it gives (word, state, last review).
    std::set<std::string> pendingStates_;
    std::thread stateFill_;
    std::mutex fillMutex_;
    struct FilledState {
        std::string word;
        fsrs::MemoryState state;
        std::int64_t lastAt = 0;
    };
    // The memory state each of `words` gets from its answers in the history at `file`, read on
    // a connection of its own (so from any thread).
    static std::vector<FilledState> replayedStates(const std::filesystem::path& file,
                                                   const std::set<std::string>& words,
                                                   const fsrs::Parameters& w);
    std::optional<std::vector<FilledState>> filled_;
    std::string deviceId_;
    std::atomic<std::int64_t> localChanges_{0};
    std::unordered_map<std::string, std::int64_t> changedAt_;  // by word, its last change here
    // While an answer is being applied and committed: the one time both take.
    std::int64_t answerAt_ = 0;
    std::optional<ModelFit> fit_;
    std::optional<MemoryReport> report_;
    std::int64_t answersSinceReport_ = 0;
    bool fitDue_ = false;  // a fit of its own is due (none for a day)
    ModelWorker model_;    // last: its thread ends before anything it could reach
};

}  // namespace quillmere
