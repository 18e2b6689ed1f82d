// A year of simulated learners under each schedule: the ease rule (SM-2), the memory model
// with its default parameters, and the model fitted to each learner's first 90 days. Prints
// a table; asserts nothing.
//
// The simulated memory is neither model's own: recall after t days is exp(-(t / tau)^0.7)
// (a stretched exponential), tau a word's memory time that starts from the word's own
// difficulty (spread log-normally) and grows with each recall by more the lower recall was,
// and falls to a third after a lapse (never below a new word's, as the word is typed again in
// the same session). The typing grade follows the true recall: fast and clean
// when it was high, with a wrong key when it was low, failed when the word was forgotten.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "practice/fsrs_fit.h"
#include "practice/practice_engine.h"
#include "practice/review_log.h"

namespace {

using namespace quillmere;

constexpr int kLearners = 12;
constexpr int kWords = 1000;
constexpr int kDays = 365;
constexpr int kNewPerDay = 10;
constexpr int kReviewsPerDay = 200;
constexpr int kFitAfterDays = 90;
constexpr std::int64_t kDay = 86400;
constexpr std::int64_t kStart = 1'700'000'000;
constexpr double kShape = 0.7;
// Seconds a learner spends: a new word, a word recalled, a word forgotten.
constexpr double kNewSeconds = 20.0, kRecalledSeconds = 8.0, kForgottenSeconds = 15.0;

struct TrueWord {
    double tau = 0.0;  // days; 0 before the word is met
    double growth = 1.0;
    std::int64_t last = 0;
};

double trueRecall(const TrueWord& w, std::int64_t now) {
    const double days = static_cast<double>(now - w.last) / kDay;
    return std::exp(-std::pow(days / w.tau, kShape));
}

enum class Scheduler { Ease, ModelDefault, ModelFitted };

struct Outcome {
    std::int64_t reviews = 0;
    double recallAtReview = 0.0;  // summed: the true recall when each review came
    int known = 0;
    double hours = 0.0;
    double fittedLoss = 0.0, defaultLoss = 0.0;  // the fitted learners' held-out log loss
};

Outcome simulate(Scheduler scheduler, int learner) {
    std::mt19937 random(1000 + learner);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::lognormal_distribution<double> spread(0.0, 0.6);
    std::vector<TrueWord> truth(kWords);
    for (TrueWord& w : truth) w.growth = std::clamp(spread(random), 0.3, 3.0);

    WordRecords records;
    std::int64_t now = kStart;
    PracticeEngine engine(records, [&] { return now; });
    engine.setRules({.memoryModel = scheduler != Scheduler::Ease});
    ReviewLog log;
    std::vector<std::vector<std::pair<std::int64_t, int>>> answers(kWords);  // for the fit
    Outcome out;
    int introduced = 0;
    for (int day = 0; day < kDays; ++day) {
        now = kStart + day * kDay + 9 * 3600;
        if (scheduler == Scheduler::ModelFitted && day == kFitAfterDays) {
            for (int i = 0; i < kWords; ++i) {
                const std::string word = "w" + std::to_string(i);
                for (const auto& [at, quality] : answers[i])
                    log.add({word, at, "recall", static_cast<int>(fsrs::ratingOf(quality)), "", 1});
            }
            const fsrs::FitResult fit = fsrs::fit(log);
            out.fittedLoss = fit.heldOutLoss;
            out.defaultLoss = fit.heldOutDefaultLoss;
            if (fit.better) engine.setRules({.memoryModel = true, .parameters = fit.parameters});
        }
        std::vector<int> due;
        for (int i = 0; i < introduced; ++i) {
            if (records.at("w" + std::to_string(i)).nextDue <= now) due.push_back(i);
        }
        std::shuffle(due.begin(), due.end(), random);
        if (due.size() > kReviewsPerDay) due.resize(kReviewsPerDay);
        const int fresh = std::min(kNewPerDay, kWords - introduced);
        for (int k = 0; k < fresh; ++k) due.push_back(introduced++);
        for (const int i : due) {
            TrueWord& w = truth[i];
            int quality;
            if (w.tau == 0.0) {  // met for the first time: typed from the card
                w.tau = 2.0 * w.growth;
                quality = 4;
                out.hours += kNewSeconds / 3600;
            } else {
                const double recall = trueRecall(w, now);
                ++out.reviews;
                out.recallAtReview += recall;
                if (unit(random) < recall) {
                    w.tau *= 1.0 + 2.0 * w.growth * (1.0 + 3.0 * (1.0 - recall));
                    quality = recall > 0.9 ? 5 : recall > 0.7 ? 4 : 3;
                    out.hours += kRecalledSeconds / 3600;
                } else {
                    // Typed again in the same session until clean: at least a new word's memory.
                    w.tau = std::max(2.0 * w.growth, w.tau / 3.0);
                    quality = 2;
                    out.hours += kForgottenSeconds / 3600;
                }
            }
            w.last = now;
            engine.grade("w" + std::to_string(i), quality, 1.0, 0, "sim");
            answers[i].push_back({now, quality});
        }
    }
    now = kStart + kDays * kDay;
    for (const TrueWord& w : truth) out.known += w.tau > 0.0 && trueRecall(w, now) >= 0.9 ? 1 : 0;
    return out;
}

}  // namespace

int main() {
    const struct {
        const char* name;
        Scheduler scheduler;
    } rows[] = {{"SM-2 (ease rule)", Scheduler::Ease},
                {"FSRS, default parameters", Scheduler::ModelDefault},
                {"FSRS, fitted after 90 days", Scheduler::ModelFitted}};
    std::printf(
        "%d simulated learners, %d words each, %d days, %d new words and up to %d "
        "reviews a day\n\n",
        kLearners, kWords, kDays, kNewPerDay, kReviewsPerDay);
    std::printf("%-28s %10s %14s %8s %16s %18s\n", "schedule", "reviews", "known at 365", "hours",
                "vs SM-2 reviews", "recall at review");
    double easeReviews = 0.0;
    for (const auto& row : rows) {
        Outcome total;
        double fitted = 0.0, defaults = 0.0;
        for (int l = 0; l < kLearners; ++l) {
            const Outcome o = simulate(row.scheduler, l);
            total.reviews += o.reviews;
            total.recallAtReview += o.recallAtReview;
            total.known += o.known;
            total.hours += o.hours;
            fitted += o.fittedLoss;
            defaults += o.defaultLoss;
        }
        const double reviews = static_cast<double>(total.reviews) / kLearners;
        if (row.scheduler == Scheduler::Ease) easeReviews = reviews;
        std::printf("%-28s %10.0f %14.0f %8.1f %15.1f%% %18.3f\n", row.name, reviews,
                    static_cast<double>(total.known) / kLearners, total.hours / kLearners,
                    100.0 * (reviews - easeReviews) / easeReviews,
                    total.recallAtReview / static_cast<double>(total.reviews));
        if (row.scheduler == Scheduler::ModelFitted) {
            std::printf("\nheld-out log loss after 90 days: fitted %.4f, default %.4f\n",
                        fitted / kLearners, defaults / kLearners);
        }
    }
    return 0;
}
