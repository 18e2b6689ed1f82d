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
    // 0 not met, 1 met, 2 mastered (masteryOf): kept for readers that know no stability.
    std::int32_t mastery = 0;
    std::int32_t reps = 0;    // passes in a row
    std::int32_t lapses = 0;  // failures in a row
    double ease = 2.5;
    std::int32_t interval = 0;  // days
    double accuracy = 0.0;      // running mean, 0 to 1
    std::int32_t nextDue = 0;   // seconds since the epoch; 0 is always due
    // The memory model's state beside the ease and interval above: both schedules are kept,
    // whichever sets nextDue. Stability 0: not known yet.
    double stability = 0.0;  // days
    double difficulty = 0.0;
    std::int32_t lastReview = 0;  // seconds since the epoch; 0: not known
    // Where the word is in its steps: asked again this session until one clean recall.
    std::int32_t learning = kReviewing;

    static constexpr std::int32_t kReviewing = 0;   // in review, or from a file of before
    static constexpr std::int32_t kLearning = 1;    // met, no clean recall yet
    static constexpr std::int32_t kRelearning = 2;  // failed at a review

    bool operator==(const WordProgress&) const = default;
};

// Mastered: remembered for three weeks or more by the memory model, out of its steps. Only
// rated answers move stability, so a copy never masters a word.
inline constexpr double kMasteredStability = 21.0;
inline bool isMasteredRecord(const WordProgress& p) {
    return p.learning == WordProgress::kReviewing && p.stability >= kMasteredStability;
}
inline std::int32_t masteryOf(const WordProgress& p) {
    return isMasteredRecord(p) ? 2 : 1;
}

// Where a word stands, as the library counts it: learning (met, not yet recalled out of its
// steps), young (in review, under three weeks of memory), mastered.
enum class Stage { Unmet, Learning, Young, Mastered };
inline Stage stageOf(const WordProgress* p) {
    if (!p) return Stage::Unmet;
    if (isMasteredRecord(*p)) return Stage::Mastered;
    if (p->learning != WordProgress::kReviewing || p->stability <= 0.0) return Stage::Learning;
    return Stage::Young;
}

// Ordered by plain byte comparison of the word ids.
using WordRecords = std::map<std::string, WordProgress>;

}  // namespace quillmere
