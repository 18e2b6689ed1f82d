// The active book's learning records and the spaced-repetition rules that update them.
#pragma once

#include <string>
#include <vector>

#include "practice/clock.h"
#include "practice/word_progress.h"

namespace quillmere {

class PracticeEngine {
  public:
    explicit PracticeEngine(Clock clock = systemNow) : clock_(std::move(clock)) {}

    // Quality 1..5 (2 and below fail), accuracy 0..1, slot given with the answer.
    void grade(const std::string& id, int quality, double accuracy, int slot);
    void markKnown(const std::string& id, int slot);
    const WordProgress* find(const std::string& id) const;
    // A due word if there is one, else a word never seen, else any word; "" for an empty pool.
    std::string pickNext(const std::vector<std::string>& pool) const;
    int masteredCount() const;
    // Takes the store's records of this book and those no book has claimed yet.
    void loadBook(const WordRecords& all);
    WordRecords records() const { return records_; }
    const WordRecords& recordsView() const { return records_; }

    std::string bookId;

  private:
    std::int32_t now() const { return saturateToInt32(clock_()); }

    Clock clock_;
    WordRecords records_;
};

// The days from `now` to a due time: at most what keeps now + days × 86400 within 32 bits.
std::int32_t clampIntervalDays(std::int64_t days, std::int32_t now);
std::int32_t dueAfterDays(std::int32_t now, std::int32_t days);

}  // namespace quillmere
