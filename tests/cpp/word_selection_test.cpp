#include <gtest/gtest.h>

#include <map>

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
    EXPECT_EQ(Draw(allLater, pool, 400).size(), 4u);  // nothing due, nothing new: any word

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

TEST(WordSelectionTest, AnEmptyIdFallsThroughToTheNextTier) {
    // The only due id is empty, so a new word is taken instead.
    EXPECT_EQ(Draw({{"", DueAt(0)}}, {"", "x"}, 50), (std::map<std::string, int>{{"x", 50}}));
}

}  // namespace
}  // namespace quillmere
