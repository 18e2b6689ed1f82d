// The spaced-repetition rules over the learner's records: one record per word, whatever book
// the word is practised in.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "practice/clock.h"
#include "practice/fsrs.h"
#include "practice/word_progress.h"

namespace quillmere {

// How the next word is picked.
struct PickRules {
    std::string avoid;     // the word just asked: again only when it is the only word
    bool inOrder = false;  // new words in the list's order, not at random
    bool dueOnly = false;  // only words due now (a finished book waits for its reviews)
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

class PracticeEngine {
  public:
    // The records are the caller's (the progress store's); the engine updates them in place.
    explicit PracticeEngine(WordRecords& records, Clock clock = systemNow)
        : records_(records), clock_(std::move(clock)) {}

    // Quality 1..5 (2 and below fail), accuracy 0..1, slot given with the answer. A record made
    // here, or one no book has claimed yet, takes `book`.
    const WordProgress& grade(const std::string& id, int quality, double accuracy, int slot,
                              const std::string& book);
    const WordProgress& markKnown(const std::string& id, int slot, const std::string& book);
    const WordProgress* find(const std::string& id) const;
    bool isMastered(const std::string& id) const;
    bool anyMastered() const;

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
        for (std::size_t i = 0; i < count; ++i) {
            const std::string& id = spellingAt(i);
            if (id.empty()) continue;
            if (!avoid.empty() && id == avoid) {
                avoided = i;
                continue;
            }
            other.push_back(i);
            const WordProgress* record = find(id);
            if (!record) {
                fresh.push_back(i);
            } else if (record->nextDue <= t) {
                due.push_back(i);
            }
        }
        if (!due.empty()) return due[uniform(due.size())];
        if (rules.dueOnly) {
            if (avoided && find(spellingAt(*avoided)) && find(spellingAt(*avoided))->nextDue <= t)
                return avoided;
            return std::nullopt;
        }
        if (!fresh.empty()) return rules.inOrder ? fresh.front() : fresh[uniform(fresh.size())];
        if (!other.empty()) return other[uniform(other.size())];
        if (avoided) return avoided;
        if (count == 0) return std::nullopt;
        return uniform(count);
    }

  private:
    std::int32_t now() const { return saturateToInt32(clock_()); }
    static std::size_t uniform(std::size_t n);
    WordProgress& claim(const std::string& id, int slot, const std::string& book);
    // The memory state after an answer rated `rating` now; under the model, its due time.
    void remember(WordProgress& p, fsrs::Rating rating, std::int32_t t);

    WordRecords& records_;
    Clock clock_;
    ScheduleRules rules_;
};

// The days from `now` to a due time: at most what keeps now + days × 86400 within 32 bits.
std::int32_t clampIntervalDays(std::int64_t days, std::int32_t now);
std::int32_t dueAfterDays(std::int32_t now, std::int32_t days);

}  // namespace quillmere
