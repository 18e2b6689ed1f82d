#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "practice/judge.h"
#include "practice/practice_engine.h"

namespace quillmere {
namespace {

constexpr std::int64_t kNow = 1'700'000'000;
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
// The original ease rule sets the due times in the tests of that rule.
const ScheduleRules kEaseRule{.memoryModel = false};

// The rating map over wrong keys, hints and whether the word is new: a clean recall is Good
// however fast it came, one miss Hard at a review and Again for a new word.
TEST(JudgeAnswerTest, QualityAndAccuracy) {
    struct Case {
        const char* id;
        const char* typed;
        int wrongKeys, hints;
        bool isNew, correct;
        int q;
        double accuracy;
    };
    const Case cases[] = {
        {"apple", "apple", 0, 0, false, true, 4, 1.0},
        {"apple", "apple", 0, 0, true, true, 4, 1.0},
        {"apple", "apple", 1, 0, false, true, 3, 0.8},
        {"apple", "apple", 0, 1, false, true, 3, 0.8},
        {"apple", "apple", 1, 0, true, true, 2, 0.8},
        {"apple", "apple", 2, 0, false, true, 2, 0.6},
        {"apple", "apple", 1, 1, false, true, 2, 0.6},
        {"apple", "apple", 0, 3, false, true, 2, 0.4},  // most of the word given
        {"apple", "apple", 8, 0, false, true, 2, 0.0},
        {"apple", "apple", -3, 0, false, true, 4, 1.0},  // nonsense counts are no misses
        {"apple", "Apple", 0, 0, false, false, 2, 0.0},
        {"apple", "appl", 0, 0, false, false, 2, 0.0},
        {"a", "a", 0, 1, false, true, 2, 0.0},  // one hint gave all of it
        {"café", "café", 1, 0, false, true, 3, 0.75},
        {"", "", 0, 0, false, true, 4, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.id << " typed " << c.typed << " wrong " << c.wrongKeys << " hints "
                     << c.hints << " new " << c.isNew);
        const Judgement r = judgeAnswer(c.typed, c.id, c.wrongKeys, c.hints, c.isNew);
        EXPECT_EQ(r.correct, c.correct);
        EXPECT_EQ(r.quality, c.q);
        EXPECT_DOUBLE_EQ(r.accuracy, c.accuracy);
    }
}

struct Step {
    int interval;
    double ease;
    int mastery;
};

std::vector<Step> Schedule(const std::vector<int>& qualities) {
    WordRecords records;
    PracticeEngine engine(records, [] { return kNow; });
    engine.setRules(kEaseRule);
    std::vector<Step> steps;
    for (int q : qualities) {
        engine.grade("w", q, 1.0, 0, "b");
        const WordProgress& p = *engine.find("w");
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
        int mastery;
    };
    const Case cases[] = {
        {{5, 5, 5, 5, 5, 5}, {1, 6, 16, 44, 123, 344}, {2.6, 2.7, 2.8, 2.8, 2.8, 2.8}, 2},
        {{4, 4, 4, 4}, {1, 3, 3, 3}, {2.5, 2.5, 2.5, 2.5}, 2},
        {{3, 3, 3, 3}, {1, 6, 6, 6}, {2.36, 2.22, 2.08, 1.94}, 1},
        {{3, 3, 3, 5, 5, 5}, {1, 6, 6, 12, 26, 59}, {2.36, 2.22, 2.08, 2.18, 2.28, 2.38}, 2},
    };
    for (const Case& c : cases) {
        const auto steps = Schedule(c.qualities);
        for (std::size_t i = 0; i < steps.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(steps[i].interval, c.intervals[i]);
            EXPECT_NEAR(steps[i].ease, c.eases[i], 1e-9);
        }
        EXPECT_EQ(steps.back().mastery, c.mastery);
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
    EXPECT_EQ(engine.find("new")->mastery, 0);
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
    EXPECT_EQ(p.mastery, 2);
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
    store["a"] = WordProgress{.book = "", .mastery = 2, .reps = 3};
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
        const std::int64_t now32 = std::min<std::int64_t>(c.now, kMax);
        // Never due before the answer, whatever interval a file held (-kMax among them).
        EXPECT_GE(p.interval, 0);
        EXPECT_GE(p.nextDue, now32);
        EXPECT_EQ(static_cast<std::int64_t>(p.nextDue),
                  std::clamp<std::int64_t>(now32 + p.interval * 86400LL, INT32_MIN, kMax));
        EXPECT_GE(p.ease, 1.3);
        EXPECT_LE(p.ease, 2.8);
        EXPECT_GE(p.reps, 0);
        engine.markKnown("w", 0, "b");
        EXPECT_EQ(static_cast<std::int64_t>(engine.find("w")->nextDue),
                  std::clamp<std::int64_t>(now32 + engine.find("w")->interval * 86400LL, INT32_MIN,
                                           kMax));
    }
}

// An edited file with a huge accuracy and many reps
// overflowed the running mean to infinity, which the file cannot hold (written as null).
TEST(PracticeEngineTest, HugeAccuracyFromAFileStaysFinite) {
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
