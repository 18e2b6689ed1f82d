// The spaced-repetition rules over the learner's records: one record per word, whatever book
// the word is practised in.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "practice/clock.h"
#include "practice/word_progress.h"

namespace quillmere {

// How the next word is picked.
struct PickRules {
    std::string avoid;     // the word just asked: again only when it is the only word
    bool inOrder = false;  // new words in the list's order, not at random
    bool dueOnly = false;  // only words due now (a finished book waits for its reviews)
};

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

    WordRecords& records_;
    Clock clock_;
};

// The days from `now` to a due time: at most what keeps now + days × 86400 within 32 bits.
std::int32_t clampIntervalDays(std::int64_t days, std::int32_t now);
std::int32_t dueAfterDays(std::int32_t now, std::int32_t days);

}  // namespace quillmere
