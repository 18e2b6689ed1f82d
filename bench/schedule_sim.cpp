// A year of simulated learners under each schedule: textbook SM-2 (no caps), the program's
// own ease rule, the memory model with its default parameters, and the model fitted to each
// learner's first 90 days. Prints a table per kind of true memory; asserts nothing.
//
// The true memory is either model's stand-in, never the scheduler's own guess of it:
// - a stretched exponential, recall exp(-(t / tau)^0.7), tau a word's memory time that grows
//   with each recall by more the lower recall was and falls to a third after a lapse;
// - FSRS-6 with each learner's own parameters (the defaults, each spread log-normally).
// Ratings are drawn as the reference simulator draws them: the first from fixed shares of
// Again/Hard/Good/Easy, a review forgotten with the true recall's odds, and a recalled one
// Hard, Good or Easy in fixed shares. A word forgotten is asked again the same day (its
// learning steps) and then recalled. What is measured: reviews, and knowledge at day 365 (the
// sum over the words met of their true recall that day); a schedule is better when it buys
// the same knowledge with fewer reviews, so the figure compared is reviews per word known.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "practice/fsrs_fit.h"
#include "practice/practice_engine.h"
#include "practice/review_log.h"

namespace {

using namespace quillmere;
using fsrs::Rating;

constexpr int kLearners = 12;
constexpr int kWords = 1000;
constexpr int kDays = 365;
constexpr int kNewPerDay = 10;
constexpr int kReviewsPerDay = 200;
constexpr int kFitAfterDays = 90;
constexpr std::int64_t kDay = 86400;
constexpr std::int64_t kStart = 1'700'000'000 - 1'700'000'000 % kDay;
constexpr double kShape = 0.7;
// The reference simulator's shares: of the first rating, and of a recalled review's.
constexpr std::array<double, 4> kFirstShares = {0.24, 0.094, 0.495, 0.171};
constexpr std::array<double, 3> kRecalledShares = {0.3, 0.6, 0.1};  // Hard, Good, Easy

enum class Truth { Stretched, Fsrs };
enum class Scheduler { TextbookSm2, EaseRule, ModelDefault, ModelFitted };

struct TrueWord {
    bool met = false;
    double tau = 0.0, growth = 1.0;  // the stretched exponential's
    fsrs::MemoryState state;         // FSRS-6's
    std::int64_t last = 0;
};

struct Learner {
    Truth truth;
    fsrs::Parameters w = fsrs::kDefaultParameters;
    std::vector<TrueWord> words = std::vector<TrueWord>(kWords);
};

double trueRecall(const Learner& l, const TrueWord& w, std::int64_t now) {
    const double days = static_cast<double>(now - w.last) / kDay;
    if (l.truth == Truth::Stretched) return std::exp(-std::pow(days / w.tau, kShape));
    return fsrs::retrievability(std::floor(days), w.state.stability, l.w);
}

void remember(const Learner& l, TrueWord& w, std::int64_t now, Rating r, double recall) {
    if (l.truth == Truth::Fsrs) {
        const double days = w.met ? std::floor(static_cast<double>(now - w.last) / kDay) : 0.0;
        w.state = w.met ? fsrs::nextState(w.state, days, r, l.w) : fsrs::firstReview(r, l.w);
    } else if (!w.met) {
        w.tau = w.growth * std::array<double, 4>{0.5, 1.0, 2.0, 5.0}[static_cast<int>(r) - 1];
    } else if (r == Rating::Again) {
        w.tau = std::max(0.5 * w.growth, w.tau / 3.0);
    } else {
        w.tau *= 1.0 + 2.0 * w.growth * (1.0 + 3.0 * (1.0 - recall));
    }
    w.met = true;
    w.last = now;
}

// SM-2 as published: no caps on the interval, the ease floored at 1.3.
struct Sm2 {
    double ease = 2.5;
    int repetitions = 0;
    std::int64_t interval = 0, due = 0;
    void answer(int quality, std::int64_t now) {
        if (quality >= 3) {
            interval = repetitions == 0   ? 1
                       : repetitions == 1 ? 6
                                          : std::llround(static_cast<double>(interval) * ease);
            ++repetitions;
        } else {
            repetitions = 0;
            interval = 1;
        }
        const double d = 5.0 - quality;
        ease = std::max(1.3, ease + 0.1 - d * (0.08 + d * 0.02));
        due = now + interval * kDay;
    }
};

struct Outcome {
    std::int64_t reviews = 0;
    double knowledge = 0.0;  // summed true recall at day 365
    double fittedLoss = 0.0, defaultLoss = 0.0;
    bool fitUsed = false;
};

template <std::size_t N>
int draw(std::mt19937& random, const std::array<double, N>& shares) {
    double u = std::uniform_real_distribution<double>(0.0, 1.0)(random);
    for (std::size_t i = 0; i < N; ++i) {
        u -= shares[i];
        if (u < 0) return static_cast<int>(i);
    }
    return N - 1;
}

Learner makeLearner(Truth truth, int seed) {
    std::mt19937 random(5000 + seed);
    std::normal_distribution<double> normal(0.0, 1.0);
    Learner l{truth};
    for (TrueWord& w : l.words) w.growth = std::clamp(std::exp(0.6 * normal(random)), 0.3, 3.0);
    for (const std::size_t i : {0, 1, 2, 3, 8, 10, 11, 14, 15, 16}) {
        l.w[i] = std::clamp(l.w[i] * std::exp(0.35 * normal(random)), fsrs::kLowerBounds[i],
                            fsrs::kUpperBounds[i]);
    }
    l.w[20] = std::clamp(l.w[20] * std::exp(0.3 * normal(random)), 0.1, 0.8);
    return l;
}

Outcome simulate(Truth truthKind, Scheduler scheduler, int seed) {
    Learner learner = makeLearner(truthKind, seed);
    std::mt19937 random(1000 + seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);

    WordRecords records;
    std::int64_t now = kStart;
    PracticeEngine engine(records, [&] { return now; });
    engine.setRules({.memoryModel = scheduler != Scheduler::EaseRule});
    std::vector<Sm2> sm2(kWords);
    std::vector<std::vector<std::pair<std::int64_t, Rating>>> answers(kWords);
    const auto id = [](int i) { return "w" + std::to_string(i); };
    const auto dueAt = [&](int i) {
        return scheduler == Scheduler::TextbookSm2 ? sm2[static_cast<std::size_t>(i)].due
                                                   : records.at(id(i)).nextDue;
    };
    const auto schedule = [&](int i, Rating r) {
        answers[static_cast<std::size_t>(i)].push_back({now, r});
        if (scheduler == Scheduler::TextbookSm2) {
            sm2[static_cast<std::size_t>(i)].answer(easeQualityOf(r), now);
        } else {
            engine.grade(id(i), easeQualityOf(r), 1.0, 0, "sim");
        }
    };

    Outcome out;
    int introduced = 0;
    for (int day = 0; day < kDays; ++day) {
        now = kStart + day * kDay + 9 * 3600;
        if (scheduler == Scheduler::ModelFitted && day == kFitAfterDays) {
            ReviewLog log;
            for (int i = 0; i < introduced; ++i) {
                for (const auto& [at, r] : answers[static_cast<std::size_t>(i)])
                    log.add({id(i), at, "recall", static_cast<int>(r), "dictation", 1});
            }
            const fsrs::FitResult fit = fsrs::fit(log);
            out.fittedLoss = fit.heldOutLoss;
            out.defaultLoss = fit.heldOutDefaultLoss;
            out.fitUsed = fit.better;
            if (fit.better) engine.setRules({.memoryModel = true, .parameters = fit.parameters});
        }
        std::vector<int> due;
        for (int i = 0; i < introduced; ++i) {
            if (dueAt(i) <= now) due.push_back(i);
        }
        std::shuffle(due.begin(), due.end(), random);
        if (due.size() > kReviewsPerDay) due.resize(kReviewsPerDay);
        const int fresh = std::min(kNewPerDay, kWords - introduced);
        for (int k = 0; k < fresh; ++k) due.push_back(introduced++);
        for (const int i : due) {
            TrueWord& w = learner.words[static_cast<std::size_t>(i)];
            if (!w.met) {
                const Rating r = static_cast<Rating>(draw(random, kFirstShares) + 1);
                remember(learner, w, now, r, 1.0);
                schedule(i, r);
                continue;
            }
            const double recall = trueRecall(learner, w, now);
            ++out.reviews;
            const bool recalled = unit(random) < recall;
            const Rating r =
                recalled ? static_cast<Rating>(draw(random, kRecalledShares) + 2) : Rating::Again;
            remember(learner, w, now, r, recall);
            schedule(i, r);
            if (recalled) continue;
            // Its learning steps: asked again later that day, and recalled.
            now += 600;
            ++out.reviews;
            remember(learner, w, now, Rating::Good, 1.0);
            schedule(i, Rating::Good);
            now -= 600;
        }
    }
    now = kStart + kDays * kDay;
    for (const TrueWord& w : learner.words)
        out.knowledge += w.met ? trueRecall(learner, w, now) : 0;
    return out;
}

}  // namespace

int main() {
    const struct {
        const char* name;
        Scheduler scheduler;
    } rows[] = {{"SM-2 (textbook)", Scheduler::TextbookSm2},
                {"ease rule (the program's)", Scheduler::EaseRule},
                {"FSRS, default parameters", Scheduler::ModelDefault},
                {"FSRS, fitted after 90 days", Scheduler::ModelFitted}};
    std::printf(
        "%d simulated learners, %d words each, %d days, %d new words and up to %d reviews a "
        "day\nknowledge: the sum of the words' true recall at day 365; reviews per word known: "
        "reviews / knowledge (lower buys the same knowledge with fewer reviews)\n",
        kLearners, kWords, kDays, kNewPerDay, kReviewsPerDay);
    for (const auto& [truth, title] :
         {std::pair{Truth::Stretched, "true memory: a stretched exponential"},
          std::pair{Truth::Fsrs, "true memory: FSRS-6 with each learner's own parameters"}}) {
        std::printf("\n%s\n%-28s %10s %10s %16s %16s\n", title, "schedule", "reviews", "knowledge",
                    "reviews/known", "vs textbook");
        double textbook = 0.0;
        for (const auto& row : rows) {
            double reviews = 0.0, knowledge = 0.0, fitted = 0.0, defaults = 0.0;
            int used = 0;
            for (int l = 0; l < kLearners; ++l) {
                const Outcome o = simulate(truth, row.scheduler, l);
                reviews += static_cast<double>(o.reviews) / kLearners;
                knowledge += o.knowledge / kLearners;
                fitted += o.fittedLoss / kLearners;
                defaults += o.defaultLoss / kLearners;
                used += o.fitUsed ? 1 : 0;
            }
            const double perKnown = reviews / knowledge;
            if (row.scheduler == Scheduler::TextbookSm2) textbook = perKnown;
            std::printf("%-28s %10.0f %10.1f %16.2f %15.1f%%\n", row.name, reviews, knowledge,
                        perKnown, 100.0 * (perKnown - textbook) / textbook);
            if (row.scheduler == Scheduler::ModelFitted) {
                std::printf(
                    "  fit after 90 days: used for %d of %d learners; held-out log loss "
                    "fitted %.4f, default %.4f\n",
                    used, kLearners, fitted, defaults);
            }
        }
    }
    return 0;
}
