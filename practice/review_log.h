// A learner's answers as the memory model sees them: each word's reviews in order, replayed to
// give the state they leave, to measure how well each schedule foretold recall, and to fit the
// model's parameters to this learner.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "practice/calendar_days.h"
#include "practice/fsrs.h"

namespace quillmere {

struct ReviewEvent {
    std::int32_t word = 0;  // index into ReviewLog::words; a word's events are together, in order
    std::int64_t at = 0;    // seconds since the epoch
    fsrs::Rating rating = fsrs::Rating::Good;
    std::int32_t easeInterval = 0;  // the ease rule's interval after this review, in days
    // A test of memory (a recall, or a recall skipped): what a schedule is judged and fitted
    // on. A word marked as known moves the state but proves nothing.
    bool recall = true;
};

// One answer of the history as the model reads it.
struct HistoryAnswer {
    std::string_view word;
    std::int64_t at = 0;
    std::string_view action;  // "recall", "copy", "known", "skip"; "grade" before them
    int rating = 0;           // 1..4 as the schedule took it; 0: not rated
    std::string_view mode;    // "spelling" showed the word, "dictation" hid it
    std::int32_t easeInterval = 0;
};

struct ReviewLog {
    std::vector<std::string> words;
    std::vector<ReviewEvent> events;

    // Appends one answer; answers must come word by word, each word's in time order. One not
    // rated (a copy) is passed over.
    void add(const HistoryAnswer& answer);
    // The judged reviews (isJudged): what a schedule can be judged on.
    std::size_t judgedReviews() const;
};

// Whether an answer tested memory. A grade from before recalls were told from copies was a
// recall only in dictation: in spelling the word was on screen.
bool isRecallEvidence(const HistoryAnswer& answer);

// A review a schedule is judged and fitted on: a recall, on a later calendar day than the
// word's review before it (a same-day review tests short-term memory, which the curve does not
// model, and a word's first sight has nothing to judge).
inline bool isJudged(const ReviewEvent& e, bool first, double days) {
    return !first && e.recall && days >= 1.0;
}

// Calls `each(event, days)` for every judged review, in order, without replaying states.
template <typename Each>
void eachJudged(const ReviewLog& log, Each&& each) {
    std::int32_t word = -1;
    std::int64_t last = 0;
    for (const ReviewEvent& e : log.events) {
        const bool first = e.word != word;
        const double days = first ? 0.0 : static_cast<double>(calendarDaysBetween(last, e.at));
        if (isJudged(e, first, days)) each(e, days);
        word = e.word;
        last = e.at;
    }
}

// How well a schedule foretold recall over the judged reviews: mean log loss, and the RMSE
// between predicted and observed recall over 20 equal bins of the prediction, weighted by
// the reviews in each bin.
struct Foresight {
    double logLoss = 0.0;
    double rmseBins = 0.0;
    std::int64_t reviews = 0;
};

struct Evaluation {
    Foresight model;  // the memory model with the parameters given
    Foresight ease;   // the ease rule, recall taken as 0.9^(days / interval)
};
Evaluation evaluate(const ReviewLog& log, const fsrs::Parameters& w);

// Mean log loss of the model over the judged reviews `keep(event)` picks.
template <typename Keep>
double logLoss(const ReviewLog& log, const fsrs::Parameters& w, Keep&& keep);
double logLoss(const ReviewLog& log, const fsrs::Parameters& w);

// Each word's state after its last review, and when that was.
struct ReplayedWord {
    std::int32_t word = 0;
    fsrs::MemoryState state;
    std::int64_t lastAt = 0;
};
std::vector<ReplayedWord> finalStates(const ReviewLog& log, const fsrs::Parameters& w);

// Replays the events in order: `each(event, before, days, first, after)` for every one, with
// the state before it, the whole days since the word's previous review, and the state after.
template <typename Each>
void replay(const ReviewLog& log, const fsrs::Parameters& w, Each&& each) {
    fsrs::MemoryState state;
    std::int32_t word = -1;
    std::int64_t last = 0;
    for (const ReviewEvent& e : log.events) {
        const bool first = e.word != word;
        const double days = first ? 0.0 : static_cast<double>(calendarDaysBetween(last, e.at));
        const fsrs::MemoryState before = first ? fsrs::MemoryState{} : state;
        state = first ? fsrs::firstReview(e.rating, w) : fsrs::nextState(state, days, e.rating, w);
        each(e, before, days, first, state);
        word = e.word;
        last = e.at;
    }
}

template <typename Keep>
double logLoss(const ReviewLog& log, const fsrs::Parameters& w, Keep&& keep) {
    double sum = 0.0;
    std::int64_t n = 0;
    replay(log, w,
           [&](const ReviewEvent& e, const fsrs::MemoryState& s, double days, bool first,
               const fsrs::MemoryState&) {
               if (!isJudged(e, first, days) || !keep(e)) return;
               const double p =
                   std::clamp(fsrs::retrievability(days, s.stability, w), 1e-4, 1 - 1e-4);
               sum -= e.rating == fsrs::Rating::Again ? std::log(1 - p) : std::log(p);
               ++n;
           });
    return n ? sum / static_cast<double>(n) : 0.0;
}

}  // namespace quillmere
