// The book being practised: its words, the mastered count, which word comes next (the
// relearning queue first), and each answer passed on to the records.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/learner_records.h"
#include "app/outcomes.h"
#include "app/word_library.h"
#include "library/book_registry.h"
#include "library/word_list.h"

namespace quillmere {

// The book of the learner's weak words, made from the study history.
inline constexpr const char* kErrorBookId = "错词本";

class PracticeSession {
  public:
    PracticeSession(WordLibrary& library, LearnerRecords& records)
        : library_(library), records_(records) {}
    PracticeSession(const PracticeSession&) = delete;
    PracticeSession& operator=(const PracticeSession&) = delete;

    // Books: the library's lists, then the error book with its count now.
    BookRegistry books();
    // A list of the library or the error book.
    const BookInfo* findBook(std::string_view id) const;
    // Loads the book and makes it the active one; false changes nothing.
    bool open(const std::string& id);
    // open, remembered as the last book and saved.
    std::optional<SaveOutcome> switchTo(const std::string& id);
    // Opens the book the learner had last (or the usual start book); "" when there is none.
    std::string openStartBook();
    // After the library lost or replaced `id`: opens it again, or the usual start book.
    void bookChanged(const std::string& id);

    const ActiveBook& active() const { return active_; }
    std::int32_t total() const { return static_cast<std::int32_t>(active_.entries.size()); }
    // Distinct words of the active book whose record is mastered.
    std::int32_t mastered() const { return mastered_; }
    // Each book's words by stage: the lists' counted once, then kept with each answer.
    struct StageCounts {
        std::int32_t learning = 0, young = 0, mastered = 0;
        void add(Stage stage, std::int32_t n);
        bool operator==(const StageCounts&) const = default;
    };
    std::map<std::string, StageCounts> countsByBook();
    // Every word of the active book mastered: it then asks only the reviews that are due.
    bool finished() const;
    // The soonest due time among the active book's words; nothing before any is met.
    std::optional<std::int32_t> nextReview() const;
    // True when the active book lists the word.
    bool lists(const std::string& id) const;

    // The entry to ask next, or nothing when the day is done (or the book is empty). A word in
    // its steps (new, or failed) comes back after three to five other words until one clean
    // recall; then the reviews due, then new words up to the day's limit.
    const WordEntry* nextWord();
    // How the word is asked in the mode in force: shown to be copied, or hidden.
    Presentation presentationOf(const std::string& id) const;
    // New words met today, and how many the day allows (the setting, and any more asked for).
    std::int64_t newToday();
    std::int64_t newAllowed() const;
    // 再学 N 个新词: the day allows `n` more.
    void allowMoreNew(std::int32_t n);
    // Words of the active book never met.
    std::int32_t unmet() const;
    // Reviews of the active book due by the end of tomorrow, today's aside.
    std::int32_t dueTomorrow() const;
    // Up to `n` words sure to be asked soon: those coming back from the relearning queue first.
    std::vector<std::string> upcoming(std::size_t n) const;
    // A word typed to its end (`typed` is what was typed), judged by how it was asked.
    AnswerOutcome grade(const std::string& id, const std::string& typed, int slot,
                        const Attempt& attempt = {});
    AnswerOutcome markKnown(const std::string& id, int slot);
    AnswerOutcome skip(const std::string& id, int slot);
    // Takes the last answer back while it is recent (kUndoSeconds): the word's record, the
    // relearning queue and the history as they were before it. The word to ask again, or
    // nothing when there is no answer to take back.
    struct Undone {
        const WordEntry* entry = nullptr;
        SaveOutcome save;
    };
    static constexpr std::int64_t kUndoSeconds = 30;
    std::optional<Undone> undo();
    // Forgets every record and the relearning queue; the history stays.
    SaveOutcome reset();
    // Records changed wholesale (by a sync): the counts are made again.
    void recordsReplaced();
    // After a restore: the restored last book opened, else the current one again.
    void restored();
    // The error book's entries now, with meanings from the lists that have the words.
    std::vector<WordEntry> errorBookEntries();

  private:
    AnswerOutcome answer(const std::string& id, AnswerFacts facts, int slot,
                         const Attempt& attempt);
    PracticeMode mode() const;
    // A word's stage changed: the open book's mastered count and the lists' counts follow.
    void stageChanged(const std::string& id, Stage was, Stage is);
    void recountMastered();
    // In after a failure or a first copy; out after a clean recall.
    void updateRelearning(const std::string& id, bool in, bool out);
    // The active book's entries in the order its new words come in (see kNewOrders).
    const std::vector<std::size_t>& newWordOrder();

    WordLibrary& library_;
    LearnerRecords& records_;
    ActiveBook active_;
    std::vector<std::string> distinct_;  // the active book's spellings, sorted, once each
    std::vector<std::size_t> order_;     // newWordOrder(), for the book and order in orderOf_
    std::string orderOf_;
    std::int32_t mastered_ = 0;
    std::string lastAsked_;  // never asked twice in a row while the book has another word
    // New words met this session, for a learner without a history, and the more asked for
    // today (from `day_`, a local midnight).
    std::int64_t newThisSession_ = 0;
    std::int64_t moreNew_ = 0;
    std::int64_t day_ = 0;
    std::optional<LearnerRecords::Undo> undo_;  // the last answer, while it can be taken back
    // Each list's words by stage, once asked for; none until then.
    std::optional<std::map<std::string, StageCounts>> listCounts_;
    BookInfo errorBook_{kErrorBookId, "", kErrorBookId, "复习", 0, ""};
};

}  // namespace quillmere
