#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "practice/practice_engine.h"

namespace quillmere {
namespace {

// Leaves 447,483,647 seconds below kMax, or 5179 whole days, so the short intervals of the
// ordinary tests never reach the 32-bit limit.
constexpr std::int64_t kNow = 1'700'000'000;
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
// The original ease rule sets the due times in the tests of that rule.
const ScheduleRules kEaseRule{.memoryModel = false};

// What each answer proves, over how it was asked, how it ended, its wrong keys and hints, and
// whether the word is still learning: a copy is never rated, Easy never comes from typing.
TEST(TypedAnswerTest, TheRatingMap) {
    using fsrs::Rating;
    constexpr auto kCopy = Presentation::Copy;
    constexpr auto kRecall = Presentation::Recall;
    const struct {
        Presentation shown;
        bool finished, known;
        int wrongKeys, hints;
        bool learning;
        AnswerKind kind;
        std::optional<Rating> rating;
        bool clean;
    } cases[] = {
        {kCopy, true, false, 0, 0, true, AnswerKind::Copy, std::nullopt, true},
        {kCopy, true, false, 3, 1, false, AnswerKind::Copy, std::nullopt, false},
        {kCopy, false, false, 0, 0, true, AnswerKind::Skip, std::nullopt, false},
        {kCopy, true, true, 0, 0, true, AnswerKind::Known, Rating::Easy, true},
        {kRecall, true, false, 0, 0, false, AnswerKind::Recall, Rating::Good, true},
        {kRecall, true, false, 0, 0, true, AnswerKind::Recall, Rating::Good, true},
        {kRecall, true, false, 1, 0, false, AnswerKind::Recall, Rating::Hard, false},
        {kRecall, true, false, 0, 1, false, AnswerKind::Recall, Rating::Hard, false},
        {kRecall, true, false, 1, 0, true, AnswerKind::Recall, Rating::Again, false},
        {kRecall, true, false, 2, 0, false, AnswerKind::Recall, Rating::Again, false},
        {kRecall, true, false, 1, 1, false, AnswerKind::Recall, Rating::Again, false},
        {kRecall, true, false, 0, 4, false, AnswerKind::Recall, Rating::Again, false},
        {kRecall, false, false, 0, 0, false, AnswerKind::Skip, Rating::Again, false},
        {kRecall, true, true, 0, 0, false, AnswerKind::Known, Rating::Easy, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "shown " << (c.shown == kCopy ? "copy" : "recall")
                                          << " finished " << c.finished << " wrong " << c.wrongKeys
                                          << " hints " << c.hints << " learning " << c.learning);
        AnswerFacts f;
        f.shown = c.shown;
        f.finished = c.finished;
        f.known = c.known;
        f.wrongKeys = c.wrongKeys;
        f.hints = c.hints;
        f.letters = 5;
        f.learning = c.learning;
        const TypedAnswer a = judgeAnswer(f);
        EXPECT_EQ(a.kind, c.kind);
        EXPECT_EQ(a.rating, c.rating);
        EXPECT_EQ(a.clean, c.clean);
    }
    // How each mode asks a word never met and one met before.
    EXPECT_EQ(presentationFor(PracticeMode::Spelling, false), kCopy);
    EXPECT_EQ(presentationFor(PracticeMode::Spelling, true), kRecall);
    EXPECT_EQ(presentationFor(PracticeMode::Dictation, false), kRecall);
    EXPECT_EQ(presentationFor(PracticeMode::Dictation, true), kRecall);
    EXPECT_EQ(presentationFor(PracticeMode::FreeCopy, false), kCopy);
    EXPECT_EQ(presentationFor(PracticeMode::FreeCopy, true), kCopy);
    // One hint on a one-letter word gave all of it.
    AnswerFacts one;
    one.hints = 1;
    one.letters = 1;
    EXPECT_EQ(judgeAnswer(one).rating, Rating::Again);
}

TypedAnswer Answer(AnswerKind kind, std::optional<fsrs::Rating> rating) {
    TypedAnswer a;
    a.kind = kind;
    a.rating = rating;
    a.clean = !rating || *rating >= fsrs::Rating::Good;
    a.accuracy = 1.0;
    return a;
}

// A copy introduces a word without a schedule or a memory state; its first recall is its first
// review; a failed recall keeps it in its steps, due at once; a clean one takes it out.
TEST(PracticeEngineTest, ACopyIntroducesAndOnlyRecallsSchedule) {
    WordRecords records;
    std::int64_t now = kNow;
    PracticeEngine engine(records, [&] { return now; });
    engine.answer("w", Answer(AnswerKind::Copy, std::nullopt), 3, "b");
    WordProgress p = records.at("w");
    EXPECT_EQ(p.learning, WordProgress::kLearning);
    EXPECT_EQ(p.stability, 0.0);
    EXPECT_EQ(p.nextDue, kNow);
    EXPECT_EQ(p.mastery, 1);
    EXPECT_EQ(p.book, "b");

    // Another copy of a word met before changes nothing.
    now += 60;
    engine.answer("w", Answer(AnswerKind::Copy, std::nullopt), 3, "b");
    EXPECT_EQ(records.at("w"), p);

    engine.answer("w", Answer(AnswerKind::Recall, fsrs::Rating::Again), 3, "b");
    p = records.at("w");
    EXPECT_EQ(p.learning, WordProgress::kLearning);
    EXPECT_NEAR(p.stability, fsrs::kDefaultParameters[0], 1e-12);
    EXPECT_EQ(p.nextDue, now);

    now += 120;
    engine.answer("w", Answer(AnswerKind::Recall, fsrs::Rating::Good), 3, "b");
    p = records.at("w");
    EXPECT_EQ(p.learning, WordProgress::kReviewing);
    EXPECT_GT(p.nextDue, now);

    // A failure at a review: relearning, due now, and a skip of a shown word proves nothing.
    now += 5 * 86400;
    engine.answer("w", Answer(AnswerKind::Recall, fsrs::Rating::Again), 3, "b");
    EXPECT_EQ(records.at("w").learning, WordProgress::kRelearning);
    EXPECT_EQ(records.at("w").nextDue, now);
    const WordProgress before = records.at("w");
    engine.answer("w", Answer(AnswerKind::Skip, std::nullopt), 3, "b");
    EXPECT_EQ(records.at("w"), before);
    engine.answer("new", Answer(AnswerKind::Skip, std::nullopt), 3, "b");
    EXPECT_EQ(records.count("new"), 0u);
}

// Each rating's record is worked out as a value, and the engine's answer is one of them.
TEST(PracticeEngineTest, EveryRatingsOutcomeIsAValue) {
    WordRecords records;
    std::int64_t now = kNow;
    PracticeEngine engine(records, [&] { return now; });
    engine.answer("w", Answer(AnswerKind::Recall, fsrs::Rating::Good), 0, "b");
    now += 3 * 86400;
    const WordRecords kept = records;
    const auto outcomes = engine.eachRating("w");
    EXPECT_EQ(records, kept);
    EXPECT_LT(outcomes[0].stability, outcomes[1].stability);
    EXPECT_LT(outcomes[1].stability, outcomes[2].stability);
    EXPECT_LT(outcomes[2].stability, outcomes[3].stability);
    engine.answer("w", Answer(AnswerKind::Recall, fsrs::Rating::Hard), 0, "b");
    EXPECT_EQ(records.at("w").stability, outcomes[1].stability);
    EXPECT_EQ(records.at("w").nextDue, outcomes[1].nextDue);
}

// Mastered is three weeks of stability out of the steps, whatever the stored field says.
TEST(PracticeEngineTest, MasteredComesFromStability) {
    WordRecords records;
    const auto record = [](int mastery, double stability, int learning) {
        WordProgress p;
        p.mastery = mastery;
        p.reps = 1;
        p.nextDue = 1;
        p.stability = stability;
        p.learning = learning;
        return p;
    };
    records["old"] = record(2, 8.0, WordProgress::kReviewing);
    records["strong"] = record(1, 30.0, WordProgress::kReviewing);
    records["steps"] = record(2, 40.0, WordProgress::kRelearning);
    PracticeEngine engine(records, [] { return kNow; });
    engine.refreshMastery();
    EXPECT_FALSE(engine.isMastered("old"));
    EXPECT_EQ(records.at("old").mastery, 1);
    EXPECT_TRUE(engine.isMastered("strong"));
    EXPECT_EQ(records.at("strong").mastery, 2);
    EXPECT_FALSE(engine.isMastered("steps"));
}

struct Step {
    int interval;
    double ease;
    int mastery;
};

// Answers one new word with the given qualities in turn and keeps a snapshot after each, since the
// engine updates the same record every time. The clock stands still, so intervals depend on the
// answers alone.
std::vector<Step> Schedule(const std::vector<int>& qualities) {
    WordRecords records;
    PracticeEngine engine(records, [] { return kNow; });
    engine.setRules(kEaseRule);
    std::vector<Step> steps;
    for (int q : qualities) {
        engine.grade("w", q, 1.0, 0, "b");
        const WordProgress& p = *engine.find("w");
        // The LL makes the product 64-bit; in 32 bits it would overflow from 24,856 days.
        EXPECT_EQ(p.nextDue, kNow + p.interval * 86400LL);
        steps.push_back({p.interval, p.ease, p.mastery});
    }
    return steps;
}

TEST(PracticeEngineTest, WorkedSequences) {
    struct Case {
        std::vector<int> qualities;
        std::vector<int> intervals;
        std::vector<double> eases;
    };
    const Case cases[] = {
        {{5, 5, 5, 5, 5, 5}, {1, 6, 16, 44, 123, 344}, {2.6, 2.7, 2.8, 2.8, 2.8, 2.8}},
        {{4, 4, 4, 4}, {1, 6, 15, 37}, {2.5, 2.5, 2.5, 2.5}},
        {{3, 3, 3, 3}, {1, 6, 6, 6}, {2.36, 2.22, 2.08, 1.94}},
        {{3, 3, 3, 5, 5, 5}, {1, 6, 6, 12, 26, 59}, {2.36, 2.22, 2.08, 2.18, 2.28, 2.38}},
    };
    for (const Case& c : cases) {
        const auto steps = Schedule(c.qualities);
        for (std::size_t i = 0; i < steps.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(steps[i].interval, c.intervals[i]);
            EXPECT_NEAR(steps[i].ease, c.eases[i], 1e-9);
        }
    }
    // Quality 3 forever: the ease floors at 1.3.
    std::vector<int> threes(20, 3);
    EXPECT_DOUBLE_EQ(Schedule(threes).back().ease, 1.3);
}

TEST(PracticeEngineTest, FailureKeepsEaseAndRestartsTheMean) {
    WordRecords records;
    PracticeEngine engine(records, [] { return kNow; });
    engine.setRules(kEaseRule);
    for (int i = 0; i < 3; ++i) engine.grade("w", 5, 1.0, 7, "b");
    const double ease = engine.find("w")->ease;
    engine.grade("w", 2, 0.0, 9, "b");
    WordProgress p = *engine.find("w");
    EXPECT_EQ(p.mastery, 1);
    EXPECT_EQ(p.reps, 0);
    EXPECT_EQ(p.lapses, 1);
    EXPECT_EQ(p.interval, 1);
    EXPECT_EQ(p.nextDue, kNow + 86400);
    EXPECT_EQ(p.ease, ease);
    EXPECT_EQ(p.slot, 7);                // the first slot sticks
    EXPECT_DOUBLE_EQ(p.accuracy, 0.75);  // (3 × 1 + 0) / 4
    engine.grade("w", 3, 0.5, 0, "b");
    EXPECT_DOUBLE_EQ(engine.find("w")->accuracy, 0.5);  // reps was 0: replaces
    EXPECT_EQ(engine.find("w")->lapses, 0);

    engine.grade("new", 1, 0.0, 0, "cet6");  // a skip on a new word
    EXPECT_EQ(engine.find("new")->mastery, 1);
    EXPECT_EQ(engine.find("new")->slot, 0);
    EXPECT_EQ(engine.find("new")->book, "cet6");        // met in this book
    EXPECT_EQ(&records.at("new"), engine.find("new"));  // the caller's records, updated in place
}

TEST(PracticeEngineTest, MarkKnown) {
    WordRecords store;
    PracticeEngine engine(store, [] { return kNow; });
    engine.setRules(kEaseRule);
    engine.markKnown("fresh", 3, "cet4");
    WordProgress p = *engine.find("fresh");
    EXPECT_EQ(p.book, "cet4");
    EXPECT_EQ(p.slot, 3);
    EXPECT_EQ(p.reps, 3);
    EXPECT_EQ(p.interval, 21);
    EXPECT_EQ(p.mastery, 1);  // the learner's word, not three weeks of memory
    EXPECT_EQ(p.nextDue, kNow + 21 * 86400);
    EXPECT_EQ(p.ease, 2.5);

    store["long"] = WordProgress{.book = "cet4", .reps = 5, .lapses = 2, .interval = 40};
    store["short"] =
        WordProgress{.book = "cet4", .slot = 8, .reps = 1, .interval = 3, .accuracy = 0.5};
    engine.markKnown("long", 1, "cet6");
    engine.markKnown("short", 1, "cet6");
    EXPECT_EQ(engine.find("long")->book, "cet4");  // never relabelled
    EXPECT_EQ(engine.find("long")->interval, 40);
    EXPECT_EQ(engine.find("long")->reps, 5);
    EXPECT_EQ(engine.find("long")->lapses, 0);
    EXPECT_EQ(engine.find("short")->interval, 21);
    EXPECT_EQ(engine.find("short")->reps, 3);
    EXPECT_EQ(engine.find("short")->slot, 8);
    EXPECT_EQ(engine.find("short")->accuracy, 0.5);
}

TEST(PracticeEngineTest, ARecordWithoutABookIsClaimedByTheFirstAnswer) {
    WordRecords store;
    store["a"] = WordProgress{.book = "", .mastery = 2, .reps = 3, .stability = 30.0};
    PracticeEngine engine(store, [] { return kNow; });
    engine.setRules(kEaseRule);
    EXPECT_TRUE(engine.isMastered("a"));
    EXPECT_FALSE(engine.isMastered("missing"));
    engine.grade("a", 5, 1.0, 0, "cet4");
    EXPECT_EQ(store.at("a").book, "cet4");
    EXPECT_EQ(store.at("a").reps, 4);  // the same record goes on
}

// Due times stay representable in 32 bits and never wrap, whatever the record holds.
TEST(PracticeEngineTest, DueTimesSaturateInsteadOfWrapping) {
    struct Case {
        std::int64_t now;
        WordProgress start;
        int quality;
    };
    // The starts cover an interval already too long for the 5179 days left, the largest interval,
    // reps and lapses, an ease of 1e308, a negative interval, a clock so near kMax that one day
    // passes it, and a clock beyond kMax.
    const Case cases[] = {
        {kNow, WordProgress{.book = "", .reps = 9, .ease = 2.8, .interval = 7548}, 5},
        {kNow, WordProgress{.book = "", .reps = 9, .ease = 2.8, .interval = kMax}, 5},
        {kNow, WordProgress{.book = "", .reps = kMax, .ease = 2.8, .interval = 100}, 5},
        {kNow, WordProgress{.book = "", .reps = 4, .ease = 1e308, .interval = kMax}, 5},
        {kNow, WordProgress{.book = "", .reps = 4, .ease = 2.5, .interval = -kMax}, 5},
        {kMax - 10, WordProgress{}, 5},
        {kMax + 1000LL, WordProgress{.book = "", .reps = 3, .interval = 10}, 5},
        {kNow, WordProgress{.book = "", .lapses = kMax}, 2},
    };
    for (const Case& c : cases) {
        WordRecords store{{"w", c.start}};
        PracticeEngine engine(store, [&] { return c.now; });
        engine.setRules(kEaseRule);
        engine.grade("w", c.quality, 1.0, 0, "b");
        const WordProgress& p = *engine.find("w");
        // A clock beyond 32 bits counts as kMax, so kMax + 1000 must give a due time of exactly
        // kMax.
        const std::int64_t now32 = std::min<std::int64_t>(c.now, kMax);
        // Never due before the answer, whatever interval a file held (-kMax among them).
        EXPECT_GE(p.interval, 0);
        EXPECT_GE(p.nextDue, now32);
        EXPECT_EQ(static_cast<std::int64_t>(p.nextDue),
                  std::clamp<std::int64_t>(now32 + p.interval * 86400LL, INT32_MIN, kMax));
        EXPECT_GE(p.ease, 1.3);
        EXPECT_LE(p.ease, 2.8);
        EXPECT_GE(p.reps, 0);
        // Marking the word known right after the answer must obey the same limit, since it sets a
        // due time of its own.
        engine.markKnown("w", 0, "b");
        EXPECT_EQ(static_cast<std::int64_t>(engine.find("w")->nextDue),
                  std::clamp<std::int64_t>(now32 + engine.find("w")->interval * 86400LL, INT32_MIN,
                                           kMax));
    }
}

// An edited file with a huge accuracy and many reps
// overflowed the running mean to infinity, which the file cannot hold (written as null).
TEST(PracticeEngineTest, HugeAccuracyFromAFileStaysFinite) {
    // The mean weighs the old accuracy by reps, and 1e308 × 2147483646 is far beyond the largest
    // double, about 1.8e308. The negative value checks the same overflow towards minus infinity.
    for (double accuracy : {1e308, -1e308, std::numeric_limits<double>::max()}) {
        WordRecords store{{"w", WordProgress{.book = "", .reps = kMax - 1, .accuracy = accuracy}}};
        PracticeEngine engine(store, [] { return kNow; });
        engine.setRules(kEaseRule);
        engine.grade("w", 5, 1.0, 0, "b");
        EXPECT_TRUE(std::isfinite(engine.find("w")->accuracy)) << accuracy;
    }
}

}  // namespace
}  // namespace quillmere
