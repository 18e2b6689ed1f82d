#include "practice/practice_engine.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "practice/calendar_days.h"
#include "practice/random.h"

namespace quillmere {
namespace {

constexpr std::int64_t kDay = 86400;
constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();

// Stays at the maximum, as signed overflow would be undefined.
std::int32_t plusOne(std::int32_t v) {
    return v == kInt32Max ? v : v + 1;
}

bool mastered(const WordProgress& p) {
    return isMasteredRecord(p);
}

}  // namespace

std::int32_t clampIntervalDays(std::int64_t days, std::int32_t now) {
    // Whole days left before the 32-bit limit: at 1,700,000,000 that is 5179.
    const std::int64_t maxDays = (static_cast<std::int64_t>(kInt32Max) - now) / kDay;
    // A negative interval (a hand-edited or crafted file) would put the word decades back.
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(days, 0, std::max<std::int64_t>(maxDays, 0)));
}

std::int32_t dueAfterDays(std::int32_t now, std::int32_t days) {
    return saturateToInt32(static_cast<std::int64_t>(now) + static_cast<std::int64_t>(days) * kDay);
}

namespace {

// At a retention of 0.9 the interval equals the stability, so 2.3065 rounds to 2 days. One day is
// the least given, hence maxInterval must not be under 1, or std::clamp is undefined.
std::int32_t modelDays(double stability, const ScheduleRules& rules) {
    const double days = std::round(fsrs::intervalFor(stability, rules.retention, rules.parameters));
    return static_cast<std::int32_t>(
        std::clamp(std::isfinite(days) ? days : 1.0, 1.0, static_cast<double>(rules.maxInterval)));
}

}  // namespace

std::optional<std::int32_t> dueUnder(const WordProgress& p, const ScheduleRules& rules) {
    if (p.lastReview <= 0) return std::nullopt;
    if (!rules.memoryModel) {
        return dueAfterDays(p.lastReview, clampIntervalDays(p.interval, p.lastReview));
    }
    if (p.stability <= 0.0) return std::nullopt;
    return dueAfterDays(p.lastReview,
                        clampIntervalDays(modelDays(p.stability, rules), p.lastReview));
}

bool needsMemoryState(const WordProgress& p) {
    if (p.stability > 0.0 || (p.reps == 0 && p.lapses == 0 && p.nextDue == 0)) return false;
    // Copied, never recalled: no answer yet that a state could come from.
    return !(p.learning == WordProgress::kLearning && p.reps == 0 && p.lapses == 0);
}

bool dropImpossibleState(WordProgress& p) {
    const bool unknown = p.stability == 0.0 && p.difficulty == 0.0;
    const bool possible =
        p.lastReview >= 0 && (unknown || (p.stability >= 0.001 && p.stability <= 36500.0 &&
                                          p.difficulty >= 1.0 && p.difficulty <= 10.0));
    if (possible) return false;
    p.stability = 0.0;
    p.difficulty = 0.0;
    p.lastReview = 0;
    return true;
}

void stateFromEase(WordProgress& p) {
    if (!needsMemoryState(p)) return;
    const double ease = std::isfinite(p.ease) ? std::clamp(p.ease, 1.3, 2.8) : 2.5;
    p.stability = std::max(1, p.interval);
    p.difficulty = 1.0 + (2.8 - ease) / 1.5 * 9.0;
    if (p.lastReview <= 0 && p.nextDue > 0) {
        p.lastReview = saturateToInt32(static_cast<std::int64_t>(p.nextDue) -
                                       static_cast<std::int64_t>(std::max(p.interval, 0)) * kDay);
    }
}

void PracticeEngine::setRules(const ScheduleRules& rules) {
    // New parameters (a fit) apply from each word's next answer: due times do not jump.
    const bool rescheduled = rules.memoryModel != rules_.memoryModel ||
                             (rules.memoryModel && (rules.retention != rules_.retention ||
                                                    rules.maxInterval != rules_.maxInterval));
    rules_ = rules;
    if (!rescheduled) return;
    for (auto& [id, p] : records_) {
        // A word in its steps is due now under either schedule.
        if (p.learning != WordProgress::kReviewing) continue;
        if (const auto due = dueUnder(p, rules_)) p.nextDue = *due;
    }
}

void PracticeEngine::remember(WordProgress& p, fsrs::Rating rating, std::int32_t t) const {
    const double days =
        p.lastReview > 0 ? static_cast<double>(calendarDaysBetween(p.lastReview, t)) : 0.0;
    const fsrs::MemoryState next =
        p.stability > 0.0
            ? fsrs::nextState({p.stability, p.difficulty}, days, rating, rules_.parameters)
            : fsrs::firstReview(rating, rules_.parameters);
    p.stability = next.stability;
    p.difficulty = next.difficulty;
    p.lastReview = t;
    if (rules_.memoryModel) {
        // A failed word comes back the next day whatever the model says, as under the ease rule.
        const std::int32_t days =
            rating == fsrs::Rating::Again ? 1 : modelDays(p.stability, rules_);
        p.nextDue = dueAfterDays(t, clampIntervalDays(days, t));
    }
}

std::size_t PracticeEngine::uniform(std::size_t n) {
    return uniformIndex(n);
}

WordProgress PracticeEngine::claimed(const std::string& id, int slot,
                                     const std::string& book) const {
    const WordProgress* found = find(id);
    WordProgress p = found ? *found : WordProgress{};
    // The book where the word was first met; never relabelled once set.
    if (p.book.empty()) p.book = book;
    if (p.slot == 0) p.slot = slot;
    return p;
}

WordProgress PracticeEngine::after(const std::string& id, const TypedAnswer& a, int slot,
                                   const std::string& book) const {
    WordProgress p = claimed(id, slot, book);
    const std::int32_t t = now();
    const bool met = find(id) != nullptr;
    if (a.kind == AnswerKind::Known) {
        knownInto(p, t);
        p.learning = WordProgress::kReviewing;
    } else if (a.rating) {
        const bool wasReviewing = met && p.learning == WordProgress::kReviewing;
        gradeInto(p, easeQualityOf(*a.rating), a.accuracy, t);
        if (!a.again()) {
            p.learning = WordProgress::kReviewing;
        } else {
            p.learning = wasReviewing                              ? WordProgress::kRelearning
                         : p.learning == WordProgress::kRelearning ? WordProgress::kRelearning
                                                                   : WordProgress::kLearning;
            p.nextDue = t;  // due now: back this session, and first at the next
        }
    } else if (!met && a.kind == AnswerKind::Copy) {
        // Seen and copied: its first recall, a few words later, is its first review.
        p.learning = WordProgress::kLearning;
        p.nextDue = t;
    } else {
        return p;  // a copy of a word met before, or a skip of a shown word, proves nothing
    }
    p.mastery = masteryOf(p);
    return p;
}

std::array<WordProgress, 4> PracticeEngine::eachRating(const std::string& id) const {
    const WordProgress* found = find(id);
    const bool learning = !found || found->learning != WordProgress::kReviewing;
    std::array<WordProgress, 4> out;
    for (int r = 1; r <= 4; ++r) {
        TypedAnswer a;
        a.kind = AnswerKind::Recall;
        a.rating = static_cast<fsrs::Rating>(r);
        a.clean = r >= 3;
        a.learning = learning;
        a.accuracy = a.clean ? 1.0 : 0.0;
        out[static_cast<std::size_t>(r - 1)] = after(id, a, 0, "");
    }
    return out;
}

const WordProgress* PracticeEngine::answer(const std::string& id, const TypedAnswer& a, int slot,
                                           const std::string& book) {
    // A word never met keeps no record of a skip or a known-nothing answer.
    if (!find(id) && !a.rated() && a.kind != AnswerKind::Copy) return nullptr;
    return &(records_[id] = after(id, a, slot, book));
}

void PracticeEngine::refreshMastery() {
    for (auto& [id, p] : records_) {
        if (p.learning < WordProgress::kReviewing || p.learning > WordProgress::kRelearning)
            p.learning = WordProgress::kReviewing;
        p.mastery = masteryOf(p);
    }
}

const WordProgress& PracticeEngine::grade(const std::string& id, int quality, double accuracy,
                                          int slot, const std::string& book) {
    WordProgress p = claimed(id, slot, book);
    gradeInto(p, quality, accuracy, now());
    p.mastery = masteryOf(p);
    return records_[id] = std::move(p);
}

void PracticeEngine::gradeInto(WordProgress& p, int quality, double accuracy,
                               std::int32_t t) const {
    // In doubles: reps may be as large as a hand-edited file makes it.
    const double count = static_cast<double>(p.reps);
    double mean = (count * p.accuracy + accuracy) / (count + 1.0);
    // Huge values from an edited file overflow the sum; an infinite mean could not be saved.
    if (!std::isfinite(mean)) mean = p.accuracy + (accuracy - p.accuracy) / (count + 1.0);
    if (!std::isfinite(mean)) mean = accuracy;
    p.accuracy = mean;

    if (quality <= 2) {
        p.lapses = plusOne(p.lapses);
        p.reps = 0;
        p.interval = 1;
        p.nextDue = dueAfterDays(t, 1);
        remember(p, fsrs::ratingOf(quality), t);
        return;
    }

    p.reps = plusOne(p.reps);
    std::int64_t next;
    if (p.reps == 1) {
        next = 1;
    } else if (p.reps == 2) {
        next = 6;
    } else {
        const double product = std::trunc(static_cast<double>(p.interval) * p.ease);
        // Out-of-range products (or NaN from a damaged ease) must not be converted blindly.
        next = std::isnan(product) ? 1
               : product > 1e15    ? static_cast<std::int64_t>(1e15)
               : product < -1e15   ? static_cast<std::int64_t>(-1e15)
                                   : static_cast<std::int64_t>(product);
    }
    const double d = 5.0 - quality;
    p.ease = std::clamp(p.ease + 0.1 - d * (0.08 + d * 0.02), 1.3, 2.8);
    if (std::isnan(p.ease)) p.ease = 1.3;
    // A recall with effort waits at most six days. A clean one (4) follows the rule: it is
    // the usual answer since speed no longer makes a 5, and a cap there would hold every word
    // of the ease rule at three days.
    if (quality == 3) next = std::min<std::int64_t>(next, 6);
    p.interval = clampIntervalDays(next, t);
    p.nextDue = dueAfterDays(t, p.interval);
    p.lapses = 0;
    remember(p, fsrs::ratingOf(quality), t);
}

void PracticeEngine::knownInto(WordProgress& p, std::int32_t t) const {
    p.reps = std::max(p.reps, 3);
    p.lapses = 0;
    p.interval = clampIntervalDays(std::max(p.interval, 21), t);
    p.nextDue = dueAfterDays(t, p.interval);
    remember(p, fsrs::Rating::Easy, t);
}

const WordProgress& PracticeEngine::markKnown(const std::string& id, int slot,
                                              const std::string& book) {
    TypedAnswer known;
    known.kind = AnswerKind::Known;
    known.rating = fsrs::Rating::Easy;
    known.clean = true;
    return *answer(id, known, slot, book);
}

const WordProgress* PracticeEngine::find(const std::string& id) const {
    const auto it = records_.find(id);
    return it == records_.end() ? nullptr : &it->second;
}

bool PracticeEngine::isMastered(const std::string& id) const {
    const WordProgress* p = find(id);
    return p && mastered(*p);
}

}  // namespace quillmere
