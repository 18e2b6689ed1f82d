#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "practice/judge.h"
#include "practice/practice_engine.h"

namespace quillmere {
namespace {

using Json = nlohmann::json;
constexpr std::int64_t kNow = 1'700'000'000;
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

TEST(JudgeAnswerTest, QualityAndAccuracy) {
    struct Case {
        const char* id;
        Json args;
        bool correct;
        int q;
        double accuracy;
    };
    const Case cases[] = {
        {"apple", {{"typed", "apple"}, {"errorCount", 0}, {"elapsedMs", 4000}}, true, 5, 1.0},
        {"apple", {{"typed", "apple"}, {"errorCount", 0}, {"elapsedMs", 4000.5}}, true, 4, 1.0},
        {"apple", {{"typed", "apple"}, {"errorCount", -3}, {"elapsedMs", 1}}, true, 5, 1.6},
        {"apple", {{"typed", "apple"}, {"errorCount", 1}}, true, 3, 0.8},
        {"apple", {{"typed", "apple"}, {"errorCount", 8}}, true, 2, 0.0},
        {"apple", {{"typed", "Apple"}, {"errorCount", 1}}, false, 3, 0.0},
        {"apple", {{"typed", "apple "}}, false, 3, 0.0},
        {"apple", {{"typed", "appl"}, {"errorCount", 2}}, false, 2, 0.0},
        {"apple", Json::object(), false, 3, 0.0},
        {"", Json::object(), true, 5, 1.0},
        {"", {{"elapsedMs", 0.5}}, true, 4, 1.0},
        {"苹果", {{"typed", "苹果"}, {"errorCount", 1}}, true, 3, 1.0 - 1.0 / 6.0},
        {"apple", {{"typed", "apple"}, {"errorCount", 1.9}}, true, 3, 0.8},
        {"apple", {{"typed", "apple"}, {"errorCount", true}}, true, 3, 0.8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + c.args.dump());
        const Json r = judgeAnswer(c.args, c.id);
        EXPECT_EQ(r["correct"], c.correct);
        EXPECT_EQ(r["q"], c.q);
        EXPECT_DOUBLE_EQ(r["accuracy"].get<double>(), c.accuracy);
    }
}

TEST(JudgeAnswerTest, WrongTypesFailWithTheLibrarysError) {
    EXPECT_THROW(judgeAnswer({{"errorCount", "2"}}, "a"), Json::type_error);
    EXPECT_THROW(judgeAnswer({{"typed", 5}}, "a"), Json::type_error);
    EXPECT_THROW(judgeAnswer(nullptr, "a"), Json::type_error);
    try {
        judgeAnswer({{"errorCount", "2"}}, "a");
    } catch (const Json::type_error& e) {
        EXPECT_STREQ(e.what(),
                     "[json.exception.type_error.302] type must be number, but is string");
    }
}

struct Step {
    int interval;
    double ease;
    int mastery;
};

std::vector<Step> Schedule(const std::vector<int>& qualities) {
    PracticeEngine engine([] { return kNow; });
    std::vector<Step> steps;
    for (int q : qualities) {
        engine.grade("w", q, 1.0, 0);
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
    PracticeEngine engine([] { return kNow; });
    for (int i = 0; i < 3; ++i) engine.grade("w", 5, 1.0, 7);
    const double ease = engine.find("w")->ease;
    engine.grade("w", 2, 0.0, 9);
    WordProgress p = *engine.find("w");
    EXPECT_EQ(p.mastery, 1);
    EXPECT_EQ(p.reps, 0);
    EXPECT_EQ(p.lapses, 1);
    EXPECT_EQ(p.interval, 1);
    EXPECT_EQ(p.nextDue, kNow + 86400);
    EXPECT_EQ(p.ease, ease);
    EXPECT_EQ(p.slot, 7);                // the first slot sticks
    EXPECT_DOUBLE_EQ(p.accuracy, 0.75);  // (3 × 1 + 0) / 4
    engine.grade("w", 3, 0.5, 0);
    EXPECT_DOUBLE_EQ(engine.find("w")->accuracy, 0.5);  // reps was 0: replaces
    EXPECT_EQ(engine.find("w")->lapses, 0);

    engine.grade("new", 1, 0.0, 0);  // a skip on a new word
    EXPECT_EQ(engine.find("new")->mastery, 0);
    EXPECT_EQ(engine.find("new")->slot, 0);
    EXPECT_EQ(engine.find("new")->book, "");
    engine.grade("", 5, 1.0, 0);
    EXPECT_NE(engine.find(""), nullptr);
}

TEST(PracticeEngineTest, MarkKnown) {
    PracticeEngine engine([] { return kNow; });
    engine.bookId = "cet4";
    engine.markKnown("", 3);
    EXPECT_EQ(engine.find(""), nullptr);
    engine.markKnown("fresh", 3);
    WordProgress p = *engine.find("fresh");
    EXPECT_EQ(p.book, "cet4");
    EXPECT_EQ(p.slot, 3);
    EXPECT_EQ(p.reps, 3);
    EXPECT_EQ(p.interval, 21);
    EXPECT_EQ(p.mastery, 2);
    EXPECT_EQ(p.nextDue, kNow + 21 * 86400);
    EXPECT_EQ(p.ease, 2.5);

    WordRecords store;
    store["long"] = WordProgress{.book = "cet4", .reps = 5, .lapses = 2, .interval = 40};
    store["short"] =
        WordProgress{.book = "cet4", .slot = 8, .reps = 1, .interval = 3, .accuracy = 0.5};
    engine.loadBook(store);
    engine.markKnown("long", 1);
    engine.markKnown("short", 1);
    EXPECT_EQ(engine.find("long")->interval, 40);
    EXPECT_EQ(engine.find("long")->reps, 5);
    EXPECT_EQ(engine.find("long")->lapses, 0);
    EXPECT_EQ(engine.find("short")->interval, 21);
    EXPECT_EQ(engine.find("short")->reps, 3);
    EXPECT_EQ(engine.find("short")->slot, 8);
    EXPECT_EQ(engine.find("short")->accuracy, 0.5);
}

TEST(PracticeEngineTest, LoadBookClaimsUnownedRecordsAndCountsMastery) {
    WordRecords store;
    store["a"] = WordProgress{.book = "cet4", .mastery = 2};
    store["b"] = WordProgress{.book = "", .mastery = 2};
    store["c"] = WordProgress{.book = "cet6", .mastery = 2};
    store["d"] = WordProgress{.book = "cet4", .mastery = 1};
    PracticeEngine engine;
    engine.bookId = "cet4";
    engine.loadBook(store);
    const WordRecords records = engine.records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records.at("b").book, "cet4");
    EXPECT_EQ(store.at("b").book, "");  // the store is not changed
    EXPECT_EQ(engine.masteredCount(), 2);
    engine.loadBook({});
    EXPECT_EQ(engine.masteredCount(), 0);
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
        PracticeEngine engine([&] { return c.now; });
        WordRecords store{{"w", c.start}};
        engine.loadBook(store);
        engine.grade("w", c.quality, 1.0, 0);
        const WordProgress& p = *engine.find("w");
        const std::int64_t now32 = std::min<std::int64_t>(c.now, kMax);
        EXPECT_GE(p.nextDue, std::min<std::int64_t>(now32, p.interval > 0 ? now32 : INT32_MIN));
        EXPECT_EQ(static_cast<std::int64_t>(p.nextDue),
                  std::clamp<std::int64_t>(now32 + p.interval * 86400LL, INT32_MIN, kMax));
        EXPECT_GE(p.ease, 1.3);
        EXPECT_LE(p.ease, 2.8);
        EXPECT_GE(p.reps, 0);
        engine.markKnown("w", 0);
        EXPECT_EQ(static_cast<std::int64_t>(engine.find("w")->nextDue),
                  std::clamp<std::int64_t>(now32 + engine.find("w")->interval * 86400LL, INT32_MIN,
                                           kMax));
    }
}

// An edited file with a huge accuracy and many reps
// overflowed the running mean to infinity, which the file cannot hold (written as null).
TEST(PracticeEngineTest, HugeAccuracyFromAFileStaysFinite) {
    for (double accuracy : {1e308, -1e308, std::numeric_limits<double>::max()}) {
        PracticeEngine engine([] { return kNow; });
        engine.loadBook({{"w", WordProgress{.book = "", .reps = kMax - 1, .accuracy = accuracy}}});
        engine.grade("w", 5, 1.0, 0);
        EXPECT_TRUE(std::isfinite(engine.find("w")->accuracy)) << accuracy;
    }
}

}  // namespace
}  // namespace quillmere
