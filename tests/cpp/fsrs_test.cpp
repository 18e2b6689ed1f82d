// The memory model against values worked out by hand from its published formulas, the typing
// grade's rating, and the engine keeping both schedules.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/model_worker.h"
#include "practice/fsrs.h"
#include "practice/fsrs_fit.h"
#include "practice/practice_engine.h"
#include "practice/review_log.h"

namespace quillmere {
namespace {

using fsrs::Rating;

constexpr std::int64_t kNow = 1'700'000'000;
constexpr std::int64_t kDay = 86400;

TEST(FsrsTest, ASequenceOfRatingsGivesThePublishedFormulasValues) {
    // Days since the previous review (-1: the first), the rating, then the recall expected
    // before it and the stability and difficulty after it.
    struct Step {
        double days;
        Rating rating;
        double recallBefore, stability, difficulty;
    } const steps[] = {
        {-1, Rating::Good, 0.0, 2.3065, 2.118103970459015},
        {3, Rating::Good, 0.8809479557659419, 13.826903694354572, 2.1112142357853942},
        {10, Rating::Again, 0.920684082572877, 1.6661407475790255, 7.392238132342694},
        {1, Rating::Hard, 0.9311341565549192, 2.8827094936051103, 8.254074519842886},
        {0, Rating::Good, 1.0, 2.8827094936051103, 8.24104881461988},  // the same day
        {5, Rating::Easy, 0.8579737827034813, 12.601332776978081, 7.638517664887921},
    };
    fsrs::MemoryState state;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.days);
        if (s.days < 0) {
            state = fsrs::firstReview(s.rating);
        } else {
            EXPECT_NEAR(fsrs::retrievability(s.days, state.stability), s.recallBefore, 1e-9);
            state = fsrs::nextState(state, s.days, s.rating);
        }
        EXPECT_NEAR(state.stability, s.stability, 1e-9);
        EXPECT_NEAR(state.difficulty, s.difficulty, 1e-9);
    }
    // Stability is the days to 90 % recall; a lower aim waits longer.
    EXPECT_NEAR(fsrs::intervalFor(10.0, 0.90), 10.0, 1e-9);
    EXPECT_NEAR(fsrs::intervalFor(10.0, 0.80), 33.159597862309816, 1e-9);
}

// The published TypeScript scheduler's states for 1,000 random rating sequences (made by
// tools/fsrs_vectors/make.mjs), same-day reviews and lapses among them. It rounds each state
// to eight decimals before the next step, hence the tolerance.
TEST(FsrsTest, TheReferenceSchedulersStatesAndIntervals) {
    std::ifstream file(QM_SOURCE_DIR "/tests/fixtures/fsrs_vectors.json");
    std::stringstream text;
    text << file.rdbuf();
    const auto vectors = nlohmann::json::parse(text.str());
    const auto near = [](double value, double expected) {
        return std::abs(value - expected) <= 1e-6 * std::max(1.0, std::abs(expected));
    };
    std::size_t steps = 0;
    for (const auto& sequence : vectors.at("sequences")) {
        fsrs::MemoryState state;
        for (const auto& step : sequence) {
            const auto rating = static_cast<Rating>(step.at(1).get<int>());
            const double days = step.at(0).get<double>();
            state = &step == &sequence.front() ? fsrs::firstReview(rating)
                                               : fsrs::nextState(state, days, rating);
            ASSERT_TRUE(near(state.stability, step.at(2).get<double>()))
                << "step " << steps << ": " << state.stability << " against " << step.at(2);
            ASSERT_TRUE(near(state.difficulty, step.at(3).get<double>()))
                << "step " << steps << ": " << state.difficulty << " against " << step.at(3);
            const double days90 = std::round(fsrs::intervalFor(state.stability, 0.9));
            EXPECT_EQ(std::clamp(days90, 1.0, 36500.0), step.at(4).get<double>()) << steps;
            // The reference's own rounded state goes on, as it did there.
            state = {step.at(2).get<double>(), step.at(3).get<double>()};
            ++steps;
        }
    }
    EXPECT_GT(steps, 4000u);
}

TEST(FsrsTest, TheTypingGradeAsARating) {
    const std::pair<int, Rating> cases[] = {{5, Rating::Easy},
                                            {4, Rating::Good},
                                            {3, Rating::Hard},
                                            {2, Rating::Again},
                                            {1, Rating::Again}};
    for (const auto& [quality, rating] : cases) EXPECT_EQ(fsrs::ratingOf(quality), rating);
}

// What the fit and the statistics learn from: recalls, and the grades of before only where the
// word was hidden (dictation); a copy, a known word or an unrated skip tests nothing.
TEST(FsrsTest, OnlyRecallsAreEvidence) {
    const struct {
        const char* action;
        int rating;
        const char* mode;
        bool evidence;
    } cases[] = {
        {"recall", 3, "spelling", true}, {"recall", 1, "dictation", true},
        {"skip", 1, "spelling", true},   {"skip", 0, "spelling", false},
        {"copy", 0, "spelling", false},  {"known", 4, "spelling", false},
        {"grade", 3, "dictation", true}, {"grade", 4, "spelling", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " " + c.mode);
        EXPECT_EQ(isRecallEvidence({"w", kNow, c.action, c.rating, c.mode, 1}), c.evidence);
    }
    ReviewLog log;
    log.add({"w", kNow, "copy", 0, "spelling", 0});
    log.add({"w", kNow, "recall", 3, "spelling", 1});
    log.add({"w", kNow + 3600, "recall", 3, "spelling", 1});  // the same day: not judged
    log.add({"w", kNow + 5 * kDay, "known", 4, "spelling", 21});
    log.add({"w", kNow + 9 * kDay, "recall", 2, "spelling", 3});
    EXPECT_EQ(log.events.size(), 4u);
    EXPECT_EQ(log.judgedReviews(), 1u);
}

// Both schedules are kept with every answer; the rules say which sets the due time, and a
// switch moves every due time to the other schedule and back without losing anything.
TEST(FsrsTest, BothSchedulesAreKeptAndEitherSetsTheDueTime) {
    WordRecords records;
    std::int64_t now = kNow;
    PracticeEngine engine(records, [&] { return now; });
    engine.grade("w", 4, 1.0, 0, "b");
    now += 3 * kDay;
    engine.grade("w", 4, 1.0, 0, "b");
    const WordProgress model = records.at("w");
    EXPECT_NEAR(model.stability,
                fsrs::nextState(fsrs::firstReview(Rating::Good), 3, Rating::Good).stability, 1e-9);
    EXPECT_EQ(model.lastReview, now);
    EXPECT_EQ(model.interval, 6);  // the ease rule's own interval is still kept
    const std::int64_t modelDays = std::llround(fsrs::intervalFor(model.stability, 0.9));
    EXPECT_EQ(model.nextDue, now + modelDays * kDay);

    engine.setRules({.memoryModel = false});
    EXPECT_EQ(records.at("w").nextDue, now + 6 * kDay);
    engine.setRules({.memoryModel = true, .retention = 0.8});
    EXPECT_EQ(records.at("w").nextDue,
              now + std::llround(fsrs::intervalFor(model.stability, 0.8)) * kDay);
    engine.setRules({.memoryModel = true, .retention = 0.8, .maxInterval = 5});
    EXPECT_EQ(records.at("w").nextDue, now + 5 * kDay);
    engine.setRules({});
    EXPECT_EQ(records.at("w"), model);

    // A failed word comes back the next day under either schedule.
    now += 40 * kDay;
    engine.grade("w", 2, 0.0, 0, "b");
    EXPECT_EQ(records.at("w").nextDue, now + kDay);
}

TEST(FsrsTest, ARecordFromBeforeTheModelGetsAStateFromItsEase) {
    WordProgress p;
    p.reps = 3;
    p.ease = 2.8;
    p.interval = 16;
    p.nextDue = static_cast<std::int32_t>(kNow + 10 * kDay);
    stateFromEase(p);
    EXPECT_EQ(p.stability, 16.0);
    EXPECT_DOUBLE_EQ(p.difficulty, 1.0);
    EXPECT_EQ(p.lastReview, kNow - 6 * kDay);
    p.ease = 1.3;
    p.stability = 0.0;
    stateFromEase(p);
    EXPECT_DOUBLE_EQ(p.difficulty, 10.0);

    WordProgress never;  // never answered: nothing to convert
    stateFromEase(never);
    EXPECT_EQ(never.stability, 0.0);
}

// One word: Good, Good three days later, forgotten ten days after that. The model expected
// 0.88 and 0.92 recall before the second and third; the ease rule, after intervals of 1 and 6
// days, 0.9^3 and 0.9^(10/6). Each prediction has a bin of its own.
TEST(FsrsTest, HowWellEachScheduleForetoldRecallOnASmallHistory) {
    ReviewLog log;
    log.add({"w", kNow, "recall", 3, "dictation", 1});
    log.add({"w", kNow + 3 * kDay, "recall", 3, "dictation", 6});
    log.add({"w", kNow + 13 * kDay, "recall", 1, "dictation", 1});
    const MemoryReport r = reportOn(log, fsrs::kDefaultParameters, false, kNow + 14 * kDay);
    EXPECT_NEAR(r.evaluation.model.logLoss, 1.330536587572265, 1e-9);
    EXPECT_NEAR(r.evaluation.model.rmseBins, 0.6564421410678052, 1e-9);
    EXPECT_NEAR(r.evaluation.ease.logLoss, 1.0710695954911833, 1e-9);
    EXPECT_NEAR(r.evaluation.ease.rmseBins, 0.6234110848298674, 1e-9);
    EXPECT_EQ(r.evaluation.model.reviews, 2);
    EXPECT_EQ(r.judged, 2);
    EXPECT_EQ(r.reviews30, 2);
    EXPECT_DOUBLE_EQ(r.retention30, 0.5);
    EXPECT_NEAR(r.predicted30, (0.8809479557659419 + 0.920684082572877) / 2, 1e-9);
    EXPECT_FALSE(r.fit);
}

// Reviews of a learner whose memory follows `truth`: each word reviewed when `truth` expects
// 85 % recall (give or take a few days), recalled with that chance.
ReviewLog SimulatedLearner(const fsrs::Parameters& truth, int words, int reviews) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    ReviewLog log;
    for (int w = 0; w < words; ++w) {
        std::int64_t at = kNow;
        fsrs::MemoryState state;
        for (int r = 0; r < reviews; ++r) {
            Rating rating;
            if (r == 0) {
                rating = unit(random) < 0.3 ? Rating::Again : Rating::Good;
                state = fsrs::firstReview(rating, truth);
            } else {
                const double days =
                    std::max(1.0, std::round(fsrs::intervalFor(state.stability, 0.85, truth) *
                                             (0.6 + 0.8 * unit(random))));
                at += static_cast<std::int64_t>(days) * kDay;
                const bool recalled =
                    unit(random) < fsrs::retrievability(days, state.stability, truth);
                rating = !recalled            ? Rating::Again
                         : unit(random) < 0.2 ? Rating::Hard
                                              : Rating::Good;
                state = fsrs::nextState(state, days, rating, truth);
            }
            const std::string word = "w" + std::to_string(w);
            log.add({word, at, "recall", static_cast<int>(rating), "dictation", 1});
        }
    }
    return log;
}

// Fitted to a learner who forgets faster than the defaults assume, the model predicts that
// learner's recall about as well as the true parameters do: within 2 % of their log loss, and
// its predicted recall within 0.03 of theirs on average. Too few reviews: no fit is tried.
TEST(FsrsFitTest, AFitRecoversTheLearnersForgetting) {
    fsrs::Parameters truth = fsrs::kDefaultParameters;
    truth[2] = 0.9;   // a first Good lasts under a day, not two
    truth[8] = 1.2;   // recall strengthens memory less
    truth[11] = 0.8;  // and a lapse costs more
    const ReviewLog log = SimulatedLearner(truth, 500, 8);
    const fsrs::FitResult fitted = fsrs::fit(log);
    ASSERT_TRUE(fitted.tried);
    EXPECT_TRUE(fitted.better) << fitted.heldOutLoss << " vs " << fitted.heldOutDefaultLoss;
    const double trueLoss = logLoss(log, truth);
    EXPECT_LT(logLoss(log, fitted.parameters), trueLoss * 1.02);
    EXPECT_GT(logLoss(log, fsrs::kDefaultParameters), trueLoss * 1.02);  // the defaults do not

    double gap = 0.0;
    std::int64_t n = 0;
    std::vector<double> truePredictions;
    replay(log, truth,
           [&](const ReviewEvent&, const fsrs::MemoryState& s, double days, bool first,
               const fsrs::MemoryState&) {
               if (!first)
                   truePredictions.push_back(fsrs::retrievability(days, s.stability, truth));
           });
    replay(log, fitted.parameters,
           [&](const ReviewEvent&, const fsrs::MemoryState& s, double days, bool first,
               const fsrs::MemoryState&) {
               if (first) return;
               gap += std::abs(fsrs::retrievability(days, s.stability, fitted.parameters) -
                               truePredictions[static_cast<std::size_t>(n)]);
               ++n;
           });
    EXPECT_LT(gap / static_cast<double>(n), 0.03);

    EXPECT_FALSE(fsrs::fit(SimulatedLearner(truth, 40, 8)).tried);  // 280 reviews

    // Asked to stop (the window closed): the search ends at once and nothing is used.
    const std::atomic<bool> cancel{true};
    const fsrs::FitResult stopped = fsrs::fit(log, fsrs::kDefaultParameters, 3000, &cancel);
    EXPECT_FALSE(stopped.tried);
    EXPECT_LE(stopped.evaluations, 1);
}

// The first stabilities come from each word's second review before the held-out time, drawn
// toward the defaults where outcomes are few and kept in order; the held-out time leaves the
// last fifth of the counted reviews after it.
TEST(FsrsFitTest, FirstStabilitiesAndTheTimeSplit) {
    ReviewLog log;
    int n = 0;
    const auto word = [&](Rating first, double days, bool recalled) {
        const std::string id = "w" + std::to_string(n++);
        log.add({id, kNow, "recall", static_cast<int>(first), "dictation", 0});
        log.add({id, kNow + static_cast<std::int64_t>(days) * kDay, "recall", recalled ? 3 : 1,
                 "dictation", 0});
    };
    // After a first Again, recalled well ten days on; after a first Hard, mostly forgotten.
    for (int i = 0; i < 200; ++i) word(Rating::Again, 10, i % 10 != 0);
    for (int i = 0; i < 200; ++i) word(Rating::Hard, 10, i % 10 == 0);
    for (int i = 0; i < 3; ++i) word(Rating::Good, 5, true);  // too few to say much
    const auto s = fsrs::firstStabilities(log, kNow + 100 * kDay);
    EXPECT_LE(s[0], s[1]);  // pooled: a first Again never outlasts a first Hard
    EXPECT_NEAR(s[0], s[1], 1e-9);
    EXPECT_GT(s[2], fsrs::kDefaultParameters[2]);  // moved a little toward what three said
    EXPECT_LT(s[2], fsrs::kDefaultParameters[2] * 2);
    EXPECT_NEAR(s[3], fsrs::kDefaultParameters[3], 1e-9);  // none: the default
    // Reviews before the time given are all that count.
    const auto none = fsrs::firstStabilities(log, kNow + kDay);
    for (std::size_t r = 0; r < 4; ++r) EXPECT_NEAR(none[r], fsrs::kDefaultParameters[r], 1e-9);

    ReviewLog timed;
    for (int i = 0; i < 10; ++i) {
        timed.add({"t", kNow + i * 2 * kDay, "recall", 3, "dictation", 0});
        timed.add({"t", kNow + i * 2 * kDay + 3600, "recall", 3, "dictation", 0});  // same day
    }
    // Nine counted reviews (days 2 to 18, the same-day ones aside): the last one is held out.
    EXPECT_EQ(fsrs::heldOutFrom(timed), kNow + 18 * kDay);
}

}  // namespace
}  // namespace quillmere
