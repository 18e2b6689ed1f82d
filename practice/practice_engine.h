// The spaced-repetition rules over the learner's records: one record per word, whatever book
// the word is practised in.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "practice/answer.h"
#include "practice/clock.h"
#include "practice/fsrs.h"
#include "practice/word_progress.h"

namespace quillmere {

// How the next word is picked: reviews due first, then words never met while the day's new
// words allow, and nothing more (the day is done) unless any word may be asked.
struct PickRules {
    std::string avoid;                 // the word just asked: again only when it is the only word
    bool inOrder = false;              // new words in the list's order, not at random
    bool allowNew = true;              // the day's limit of new words not reached
    bool anyWord = false;              // with nothing due or new, any word (the error book's drill)
    std::vector<std::string> waiting;  // words coming back in their steps: not picked here
};

// Which schedule sets each word's next review, and the memory model's aims.
struct ScheduleRules {
    bool memoryModel = true;           // the FSRS model; false: the original ease rule
    double retention = 0.90;           // recall aimed for at the review
    std::int32_t maxInterval = 36500;  // days
    fsrs::Parameters parameters = fsrs::kDefaultParameters;
};

// The due time the rules give a record, from its last review; nothing when the record lacks
// what that schedule needs (no last review known, or no memory state).
std::optional<std::int32_t> dueUnder(const WordProgress& p, const ScheduleRules& rules);

// A memory state for a record that has none, from its ease rule's fields: stability is the
// interval the rule last gave (the days it expected the word to last), difficulty follows the
// ease from 1 (ease 2.8, the easiest) to 10 (1.3, the hardest), and the last review is its
// due time less that interval.
void stateFromEase(WordProgress& p);
// A record answered before the memory model (or through a file without its state).
bool needsMemoryState(const WordProgress& p);
// A memory state no answer can give (a stability beyond the model's range, a difficulty off
// its scale, a review before 1970), as a file or a backup may hold: dropped, so that it is made
// again from the history or the ease rule rather than clamped into a nonsense schedule. True
// when something was dropped.
bool dropImpossibleState(WordProgress& p);

class PracticeEngine {
  public:
    // The records are the caller's (the progress store's); the engine updates them in place.
    explicit PracticeEngine(WordRecords& records, Clock clock = systemNow)
        : records_(records), clock_(std::move(clock)) {}

    // The record after an answer, as a value; nothing changes. A record made here, or one no
    // book has claimed yet, takes `book`.
    WordProgress after(const std::string& id, const TypedAnswer& answer, int slot,
                       const std::string& book) const;
    // The record of each rating a recall of the word now could get (Again to Easy).
    std::array<WordProgress, 4> eachRating(const std::string& id) const;
    // An answer taken: the record becomes after(...); nothing for a word never met that the
    // answer proves nothing of.
    const WordProgress* answer(const std::string& id, const TypedAnswer& answer, int slot,
                               const std::string& book);
    // A rated recall given as the ease rule's quality 1..5 (2 and below fail).
    const WordProgress& grade(const std::string& id, int quality, double accuracy, int slot,
                              const std::string& book);
    const WordProgress& markKnown(const std::string& id, int slot, const std::string& book);
    // Every record's stored mastery (and a step no build writes) follows today's rule.
    void refreshMastery();
    const WordProgress* find(const std::string& id) const;
    bool isMastered(const std::string& id) const;

    const ScheduleRules& rules() const { return rules_; }
    // New rules; when they change which schedule or aim sets the due times, every record's due
    // time follows.
    void setRules(const ScheduleRules& rules);

    // The index of a due word if there is one, else of a word never met, else of any word;
    // nothing for an empty list, or when only due words are wanted and none is due.
    // `spellingAt(i)` gives the i-th of `count` words.
    template <typename SpellingAt>
    std::optional<std::size_t> pickNext(std::size_t count, SpellingAt&& spellingAt,
                                        const PickRules& rules = {}) const {
        const std::string& avoid = rules.avoid;
        const std::int32_t t = now();
        std::vector<std::size_t> due;
        std::vector<std::size_t> fresh;
        std::vector<std::size_t> other;
        std::optional<std::size_t> avoided;
        const auto waits = [&](const std::string& id) {
            return std::find(rules.waiting.begin(), rules.waiting.end(), id) != rules.waiting.end();
        };
        for (std::size_t i = 0; i < count; ++i) {
            const std::string& id = spellingAt(i);
            if (id.empty() || waits(id)) continue;
            const WordProgress* record = find(id);
            const bool isDue = record && record->nextDue <= t;
            if (!avoid.empty() && id == avoid) {
                if (isDue || rules.anyWord) avoided = i;
                continue;
            }
            other.push_back(i);
            if (!record) {
                fresh.push_back(i);
            } else if (isDue) {
                due.push_back(i);
            }
        }
        if (!due.empty()) return due[uniform(due.size())];
        if (rules.allowNew && !fresh.empty())
            return rules.inOrder ? fresh.front() : fresh[uniform(fresh.size())];
        if (rules.anyWord && !other.empty()) return other[uniform(other.size())];
        // The word just asked, when it is the only one left to ask.
        return avoided;
    }

  private:
    std::int32_t now() const { return saturateToInt32(clock_()); }
    static std::size_t uniform(std::size_t n);
    WordProgress claimed(const std::string& id, int slot, const std::string& book) const;
    void gradeInto(WordProgress& p, int quality, double accuracy, std::int32_t t) const;
    void knownInto(WordProgress& p, std::int32_t t) const;
    // The memory state after an answer rated `rating` now; under the model, its due time.
    void remember(WordProgress& p, fsrs::Rating rating, std::int32_t t) const;

    WordRecords& records_;
    Clock clock_;
    ScheduleRules rules_;
};

// The days from `now` to a due time: at most what keeps now + days × 86400 within 32 bits.
std::int32_t clampIntervalDays(std::int64_t days, std::int32_t now);
std::int32_t dueAfterDays(std::int32_t now, std::int32_t days);

}  // namespace quillmere
