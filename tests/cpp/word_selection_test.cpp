#include <gtest/gtest.h>

#include <map>
#include <set>

#include "practice/practice_engine.h"

namespace quillmere {
namespace {

constexpr std::int64_t kNow = 1'700'000'000;

// Draws `times` words from `pool` over the given records; "" stands for no word.
std::map<std::string, int> Draw(WordRecords records, const std::vector<std::string>& pool,
                                int times) {
    PracticeEngine engine(records, [] { return kNow; });
    std::map<std::string, int> counts;
    for (int i = 0; i < times; ++i) {
        const auto index = engine.pickNext(
            pool.size(), [&](std::size_t k) -> const std::string& { return pool[k]; });
        ++counts[index ? pool[*index] : std::string()];
    }
    return counts;
}

WordProgress DueAt(std::int64_t due) {
    WordProgress p;
    p.book = "b";
    p.nextDue = static_cast<std::int32_t>(due);
    return p;
}

TEST(WordSelectionTest, DueBeforeNewBeforeAny) {
    const std::vector<std::string> pool = {"due", "new1", "new2", "later"};
    // "due" is due exactly now: it is answered every time until graded.
    EXPECT_EQ(Draw({{"due", DueAt(kNow)}, {"later", DueAt(kNow + 1)}}, pool, 200),
              (std::map<std::string, int>{{"due", 200}}));

    const auto fresh = Draw({{"due", DueAt(kNow + 5)}, {"later", DueAt(kNow + 1)}}, pool, 400);
    EXPECT_EQ(fresh.size(), 2u);
    EXPECT_GT(fresh.at("new1"), 120);
    EXPECT_GT(fresh.at("new2"), 120);

    const WordRecords allLater = {{"due", DueAt(kNow + 5)},
                                  {"later", DueAt(kNow + 1)},
                                  {"new1", DueAt(kNow + 9)},
                                  {"new2", DueAt(kNow + 9)}};
    // Nothing due, nothing new: nothing, unless any word may be asked (the error book).
    EXPECT_EQ(Draw(allLater, pool, 4), (std::map<std::string, int>{{"", 4}}));
    WordRecords records = allLater;
    PracticeEngine engine(records, [] { return kNow; });
    std::set<std::string> any;
    for (int i = 0; i < 400; ++i) {
        const auto index = engine.pickNext(
            pool.size(), [&](std::size_t k) -> const std::string& { return pool[k]; },
            {.avoid = "", .inOrder = false, .allowNew = true, .anyWord = true, .waiting = {}});
        if (index) any.insert(pool[*index]);
    }
    EXPECT_EQ(any.size(), 4u);
    // The day's new words used up, or a word waiting in its steps: passed over.
    EXPECT_EQ(
        engine.pickNext(
            pool.size(), [&](std::size_t k) -> const std::string& { return pool[k]; },
            {.avoid = "", .inOrder = false, .allowNew = false, .anyWord = false, .waiting = {}}),
        std::nullopt);
    WordRecords dueOne = {{"due", DueAt(kNow)}};
    PracticeEngine waits(dueOne, [] { return kNow; });
    const auto picked = waits.pickNext(
        pool.size(), [&](std::size_t k) -> const std::string& { return pool[k]; },
        {.avoid = "", .inOrder = true, .allowNew = true, .anyWord = false, .waiting = {"due"}});
    ASSERT_TRUE(picked);
    EXPECT_EQ(pool[*picked], "new1");

    EXPECT_EQ(Draw(allLater, {}, 3), (std::map<std::string, int>{{"", 3}}));
}

// A spelling listed twice is twice as likely; uniform otherwise. Generous bounds, no seeding.
TEST(WordSelectionTest, RepeatedSpellingsWeighTwice) {
    const int draws = 6000;
    const auto counts = Draw({}, {"a", "b", "a", "c"}, draws);
    EXPECT_NEAR(counts.at("a") / double(draws), 0.5, 0.05);
    EXPECT_NEAR(counts.at("b") / double(draws), 0.25, 0.05);
    EXPECT_NEAR(counts.at("c") / double(draws), 0.25, 0.05);
}

// The word just asked is not asked again at once while the book has another, whatever its
// schedule says; a book of one word asks it again.
TEST(WordSelectionTest, NeverTheSameWordTwiceInARowUnlessItIsTheOnlyOne) {
    const struct {
        const char* what;
        std::vector<std::string> pool;
        WordRecords records;
    } cases[] = {
        {"two new words", {"a", "b"}, {}},
        {"one due, one later",
         {"due", "later"},
         {{"due", DueAt(kNow)}, {"later", DueAt(kNow + 9)}}},
        {"two due, one listed twice", {"x", "y", "x"}, {{"x", DueAt(kNow)}, {"y", DueAt(kNow)}}},
        {"one word", {"only"}, {}},
        {"one word listed twice", {"w", "w"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WordRecords records = c.records;
        PracticeEngine engine(records, [] { return kNow; });
        const std::size_t distinct = std::set<std::string>(c.pool.begin(), c.pool.end()).size();
        std::string last;
        std::map<std::string, int> asked;
        for (int i = 0; i < 60; ++i) {
            const auto index = engine.pickNext(
                c.pool.size(), [&](std::size_t k) -> const std::string& { return c.pool[k]; },
                {.avoid = last, .anyWord = true, .waiting = {}});
            ASSERT_TRUE(index);
            const std::string& word = c.pool[*index];
            if (distinct > 1) {
                EXPECT_NE(word, last) << "at pick " << i;
            }
            ++asked[word];
            last = word;
        }
        EXPECT_EQ(asked.size(), distinct);
    }
}

TEST(WordSelectionTest, AnEmptyIdFallsThroughToTheNextTier) {
    // The only due id is empty, so a new word is taken instead.
    EXPECT_EQ(Draw({{"", DueAt(0)}}, {"", "x"}, 50), (std::map<std::string, int>{{"x", 50}}));
}

}  // namespace
}  // namespace quillmere
