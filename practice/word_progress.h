// The learning record of one word, kept under the word's id (its spelling).
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace quillmere {

struct WordProgress {
    std::string book;  // the book that claimed the record; empty: none yet
    std::int32_t chapter = 1;
    std::int32_t slot = 0;
    std::int32_t mastery = 0;  // 0 not learned, 1 learning, 2 mastered
    std::int32_t reps = 0;     // passes in a row
    std::int32_t lapses = 0;   // failures in a row
    double ease = 2.5;
    std::int32_t interval = 0;  // days
    double accuracy = 0.0;      // running mean, 0 to 1
    std::int32_t nextDue = 0;   // seconds since the epoch; 0 is always due
    // The memory model's state beside the ease and interval above: both schedules are kept,
    // whichever sets nextDue. Stability 0: not known yet.
    double stability = 0.0;  // days
    double difficulty = 0.0;
    std::int32_t lastReview = 0;  // seconds since the epoch; 0: not known

    bool operator==(const WordProgress&) const = default;
};

// Ordered by plain byte comparison of the word ids.
using WordRecords = std::map<std::string, WordProgress>;

}  // namespace quillmere
