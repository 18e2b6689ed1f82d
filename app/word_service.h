// The application's rules behind the commands: the books, the one book being practised, the
// learner's records and settings, and their saving.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "history/study_history.h"
#include "host/virtual_fs.h"
#include "library/book_registry.h"
#include "library/word_entry.h"
#include "practice/clock.h"
#include "practice/practice_engine.h"
#include "progress/progress_file.h"
#include "progress/progress_store.h"

namespace quillmere {

// What a save after a change came to.
struct SaveOutcome {
    bool saved = false;
    std::string error;  // why not, when not saved
};

// How a typed answer went, for the study history.
struct Attempt {
    int wrongKeys = 0;
    int hints = 0;
    double elapsedMs = 0.0;
};

struct AnswerOutcome {
    WordProgress record;
    bool clean = false;  // by isCleanAnswer; a known word is clean, a skip is not
    SaveOutcome save;
};

// What to do when an imported list has the name of one of the learner's lists.
enum class OnConflict { Ask, Replace, KeepBoth };

struct ImportOutcome {
    bool conflict = false;  // a list of that name exists, and the learner was not asked yet
    std::string id;
    std::string name;
    std::uint64_t total = 0;
    std::string encoding;
    std::size_t skipped = 0;  // lines without a usable word
    std::size_t filled = 0;   // meanings taken from the built-in lists
};

struct BackupOutcome {
    std::size_t words = 0;  // records in the backup
    bool history = false;   // the study history went with them
    std::string keptAs;     // the copy of words.json kept before a restore
};

// The book of the learner's weak words, made from the study history.
inline constexpr const char* kErrorBookId = "错词本";

class WordService {
  public:
    explicit WordService(nimbra::VirtualFS& vfs,
                         ProgressFile::PathFn progressPath = progressFilePath,
                         Clock clock = systemNow);
    WordService(const WordService&) = delete;
    WordService& operator=(const WordService&) = delete;

    // Start-up: the books in `wordsDir`, the progress file, then the start book (the saved
    // last book, else "cet6", else the lowest id). Answers the start book's id, "" for none.
    std::string start(const std::string& wordsDir);
    // True when the start found no progress at all: the learner's very first session.
    bool firstStart() const { return firstStart_; }

    // Books: the lists found at start, then the error book.
    BookRegistry books();
    // The word lists found at start (the error book not counted).
    std::size_t listCount() const { return registry_.size(); }
    const BookInfo* findBook(std::string_view id) const;
    const std::string& wordsDir() const { return wordsDir_; }
    // Loads the book and makes it the active one; false changes nothing.
    bool openBook(const std::string& id);
    // The learner's own lists: imported from a file, kept in ownBooksDir().
    std::filesystem::path ownBooksDir() const;
    // Reads, converts and writes the list; throws std::invalid_argument with the reason in
    // Chinese for a file that is no word list, std::runtime_error when it cannot be written.
    ImportOutcome importList(const std::filesystem::path& file, OnConflict onConflict);
    // Moves one of the learner's lists to ownBooksDir()/removed; its records stay. Throws
    // std::invalid_argument for a book that is not the learner's own.
    void removeOwnBook(const std::string& id);
    // The text of a book's list: built-in lists from memory or the words folder, the
    // learner's own from disk only.
    std::optional<std::string> bookText(const BookInfo& book) const;

    // Backups. Writes words.json and the study history, with a manifest, into a zip file;
    // throws std::runtime_error when it cannot be written.
    BackupOutcome exportProgress(const std::filesystem::path& target);
    // Checks the whole backup first (std::invalid_argument, the reason in Chinese, for one
    // that is not sound: nothing is changed), keeps the current words.json and history aside,
    // then takes the backup's.
    BackupOutcome restoreProgress(const std::filesystem::path& source);
    // The error book's words (or, while it is empty, the active book's words with wrong keys)
    // as a word list; answers how many. Throws std::invalid_argument when there are none.
    std::size_t exportErrorWords(const std::filesystem::path& target);

    // openBook, remembered as the last book and saved.
    std::optional<SaveOutcome> switchBook(const std::string& id);
    const ActiveBook& activeBook() const { return active_; }
    std::int32_t total() const { return static_cast<std::int32_t>(active_.entries.size()); }
    // Distinct words of the active book whose record is mastered.
    std::int32_t mastered() const { return mastered_; }
    // The same count for every book, reading each list.
    std::map<std::string, std::int32_t> masteredByBook();

    // Practice.
    // The entry to ask next, or nothing for an empty book. A word failed in this session (or
    // finished with hints) comes back after three to five other words, until it is typed
    // cleanly; otherwise the schedule decides.
    const WordEntry* nextWord();
    // True the first time it is asked in this run: the first word is being served.
    bool takeFirstWord() { return !std::exchange(firstWordServed_, true); }
    // True the first time it is asked in this run: the page has painted its first word.
    bool takeFirstShown() { return !std::exchange(firstWordShown_, true); }
    const WordProgress* record(const std::string& id) const { return engine_.find(id); }
    AnswerOutcome grade(const std::string& id, int quality, double accuracy, int slot,
                        const Attempt& attempt = {});
    AnswerOutcome markKnown(const std::string& id, int slot);
    AnswerOutcome skip(const std::string& id, int slot);

    // Settings and the file.
    const Settings& settings() const { return store_.settings; }
    SaveOutcome setSettings(const Settings& next);
    SaveOutcome save();
    // Forgets every record and summary, and saves.
    SaveOutcome resetProgress();
    // True while the last save failed: the next change, or the close, tries again.
    bool unsaved() const { return unsaved_; }
    std::int32_t lastSavedAt() const { return store_.lastSavedAt; }
    std::filesystem::path progressPath() const { return file_.path(); }
    const ProgressStore& store() const { return store_; }

    // The study history (every answer, in history.sqlite3 beside words.json).
    bool historyAvailable() const { return history_ && history_->available(); }
    std::string historyError() const { return history_ ? history_->error() : "not started"; }
    std::int64_t now() const { return clock_(); }
    // Answers given since local midnight; 0 without a history.
    std::int64_t answersToday();
    // The history's figures: `days` days of activity up to today, the words with the most
    // wrong keys. Empty figures without a history.
    HistoryStats historyStats(int days, int wrongWords);
    // Reviews due on each of `days` local days from today, from the records: overdue ones
    // count today.
    std::vector<std::int32_t> dueForecast(int days) const;
    // The word as the first list that has it gives it; null for a word in no list. Every list
    // is read once, on the first call.
    const WordEntry* listedEntry(const std::string& spelling);

  private:
    // After a change of records: the mastered count, the book summary, the file.
    AnswerOutcome afterAnswer(const std::string& id, bool wasMastered, const char* action,
                              int quality, const Attempt& attempt, bool clean);
    void recountMastered();
    bool activeLists(const std::string& id) const;
    // A book's spellings, sorted, once each; read once per run.
    const std::vector<std::string>& spellingsOf(const BookInfo& book) const;
    // The error book's entries now, with meanings from the lists that have the words.
    std::vector<WordEntry> errorBookEntries();
    // The error book's words alone: enough to count them.
    std::vector<std::string> weakWords();

    nimbra::VirtualFS& vfs_;
    Clock clock_;
    ProgressStore store_;
    ProgressFile file_;
    PracticeEngine engine_;
    std::unique_ptr<StudyHistory> history_;
    // Words to ask again in this session: after `wait` more words.
    struct Relearn {
        std::string id;
        int wait;
    };
    std::vector<Relearn> relearn_;
    void updateRelearning(const std::string& id, bool failed, bool clean);
    BookRegistry registry_;
    std::string wordsDir_ = "words";
    ActiveBook active_;
    std::vector<std::string> distinct_;  // the active book's spellings, sorted, once each
    mutable std::map<std::string, std::vector<std::string>> spellings_;
    std::map<std::string, WordEntry> entries_;  // every listed word, read once when needed
    BookInfo errorBook_{kErrorBookId, "", kErrorBookId, "复习", 0, ""};
    std::int32_t mastered_ = 0;
    bool unsaved_ = false;
    bool firstStart_ = false;
    bool firstWordServed_ = false;
    bool firstWordShown_ = false;
};

}  // namespace quillmere
