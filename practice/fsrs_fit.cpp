/*
 * Searches for model parameters that suit one learner's log and reports whether they beat the
 * defaults on reviews the search did not use. A large log is first thinned to whole words, then
 * split by time at one cutoff. The first four parameters come from second reviews before the
 * cutoff; NLopt then varies the others on the loss before it. Each step must use that same cutoff,
 * or held-out reviews would leak into the fit. The code also relies on a word's events standing
 * next to each other in the log.
 */
#include "practice/fsrs_fit.h"

#include <nlopt.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace quillmere::fsrs {
namespace {

// Whole words, every k-th, so that at most kMaxEventsToFit events remain: k.
std::size_t sampleStep(const ReviewLog& log) {
    // Rounds up: 450,000 events against a limit of 200,000 give a step of 3, and an empty log
    // still gives 1.
    return std::max<std::size_t>(1, (log.events.size() + kMaxEventsToFit - 1) / kMaxEventsToFit);
}

// Keeps a word's whole history or none of it, since the model's state after a review depends on
// the reviews before. The kept words are numbered anew from 0, so that each event's index still
// points into the smaller word list.
ReviewLog sample(const ReviewLog& log) {
    const std::size_t step = sampleStep(log);
    if (step == 1) return log;
    ReviewLog out;
    std::int32_t last = -1;
    for (ReviewEvent e : log.events) {
        if (static_cast<std::size_t>(e.word) % step != 0) continue;
        // A change of word is the only sign that a new one starts; scattered events of one word
        // would enter it twice.
        if (e.word != last) {
            last = e.word;
            out.words.push_back(log.words[static_cast<std::size_t>(e.word)]);
        }
        e.word = static_cast<std::int32_t>(out.words.size() - 1);
        out.events.push_back(e);
    }
    return out;
}

// What NLopt hands back to trainingLoss through its untyped pointer. The log, the cancel flag and
// the optimiser are borrowed and must outlive the search.
struct Objective {
    const ReviewLog* log;
    std::int64_t cutoff;
    Parameters w;  // the first stabilities fixed, the rest searched
    double prior;  // weight of the pull toward the defaults
    const std::atomic<bool>* cancel = nullptr;
    nlopt_opt opt = nullptr;
    int evaluations = 0;
};

// Index of the first parameter the search varies; x[0] in the search is w[4] in the model.
constexpr std::size_t kFirstSearched = 4;

// Spread of each searched parameter for the pull toward the defaults: a tenth of its range.
double spreadOf(std::size_t i) {
    return (kUpperBounds[i] - kLowerBounds[i]) / 10.0;
}

// The gradient argument goes unused because BOBYQA needs no derivatives.
double trainingLoss(unsigned n, const double* x, double*, void* data) {
    auto* o = static_cast<Objective*>(data);
    // This only asks NLopt to stop: the current evaluation still runs to its end and returns a
    // real loss.
    if (o->cancel && o->cancel->load()) nlopt_force_stop(o->opt);
    Parameters w = o->w;
    double pull = 0.0;
    for (unsigned i = 0; i < n; ++i) {
        const std::size_t k = kFirstSearched + i;
        w[k] = x[i];
        // Distance from the default in spreads. Parameter 4 ranges from 1 to 10, so its spread is
        // 0.9, and a value 0.9 off its default adds 1 to the pull.
        const double z = (x[i] - kDefaultParameters[k]) / spreadOf(k);
        pull += z * z;
    }
    ++o->evaluations;
    const std::int64_t cutoff = o->cutoff;
    return logLoss(*o->log, w, [cutoff](const ReviewEvent& e) { return e.at < cutoff; }) +
           o->prior * pull;
}

struct OptDeleter {
    void operator()(nlopt_opt o) const { nlopt_destroy(o); }
};

// The stability after a first rating that best explains the recalls at the word's second
// review: a search over log-stability (the loss is unimodal in it).
double bestStability(const std::vector<std::pair<double, bool>>& seconds, const Parameters& w) {
    const auto loss = [&](double logS) {
        double sum = 0.0;
        for (const auto& [days, recalled] : seconds) {
            // Kept off 0 and 1 so that one surprising outcome costs a lot but never an infinite
            // logarithm.
            const double p = std::clamp(retrievability(days, std::exp(logS), w), 1e-4, 1 - 1e-4);
            sum -= recalled ? std::log(p) : std::log(1 - p);
        }
        return sum;
    };
    // Golden-section search between 0.01 and 100 days. Each round keeps about 62 % of the span, so
    // 80 rounds leave practically a point.
    double lo = std::log(0.01), hi = std::log(100.0);
    const double golden = (std::sqrt(5.0) - 1.0) / 2.0;
    for (int i = 0; i < 80; ++i) {
        const double a = hi - golden * (hi - lo), b = lo + golden * (hi - lo);
        // With a single minimum, the lower of the two inner points shows which outer part cannot
        // hold it.
        if (loss(a) < loss(b)) {
            hi = b;
        } else {
            lo = a;
        }
    }
    return std::exp((lo + hi) / 2.0);
}

}  // namespace

namespace {

double lossFrom(const ReviewLog& log, const Parameters& w, std::int64_t cutoff) {
    return logLoss(log, w, [cutoff](const ReviewEvent& e) { return e.at >= cutoff; });
}

}  // namespace

// Must select words by the same step and remainder as sample(), or the count would no longer match
// FitResult::reviews.
std::int64_t reviewsToFit(const ReviewLog& log) {
    // The judged reviews of the words sample() keeps, counted without copying them.
    const std::size_t step = sampleStep(log);
    std::int64_t n = 0;
    eachJudged(log, [&](const ReviewEvent& e, double) {
        n += static_cast<std::size_t>(e.word) % step == 0 ? 1 : 0;
    });
    return n;
}

std::int64_t heldOutFrom(const ReviewLog& log) {
    std::vector<std::int64_t> times;
    eachJudged(log, [&](const ReviewEvent& e, double) { times.push_back(e.at); });
    if (times.empty()) return 0;
    std::sort(times.begin(), times.end());
    // Ten reviews hold out the last two (index 8); fewer than five still hold out one. Reviews
    // sharing the cutoff's time are all held out, so the part can exceed a fifth.
    return times[times.size() - std::max<std::size_t>(1, times.size() / 5)];
}

double heldOutLoss(const ReviewLog& log, const Parameters& w) {
    return lossFrom(log, w, heldOutFrom(log));
}

std::array<double, 4> firstStabilities(const ReviewLog& log, std::int64_t before) {
    // Each word's first rating, and what its second review found.
    std::array<std::vector<std::pair<double, bool>>, 4> seconds;
    std::int32_t word = -1;
    std::int64_t firstAt = 0;
    int firstRating = 0;
    bool second = false;
    for (const ReviewEvent& e : log.events) {
        if (e.word != word) {
            word = e.word;
            firstAt = e.at;
            firstRating = static_cast<int>(e.rating);
            second = true;
            continue;
        }
        if (!second) continue;
        // Cleared before the test below, so a second review that does not count is not replaced by
        // the third, whose outcome would no longer reflect the first rating alone.
        second = false;
        const double days = static_cast<double>(calendarDaysBetween(firstAt, e.at));
        if (isJudged(e, false, days) && e.at < before)
            seconds[static_cast<std::size_t>(firstRating - 1)].push_back(
                {days, e.rating != Rating::Again});
    }
    // Few outcomes say little: each estimate is drawn toward the default in proportion, then
    // kept in order (a first Again never outlasts a first Hard, and so on).
    constexpr double kPseudoCount = 20.0;
    std::array<double, 4> logS{}, weight{};
    for (std::size_t r = 0; r < 4; ++r) {
        const double n = static_cast<double>(seconds[r].size());
        const double prior = std::log(kDefaultParameters[r]);
        const double fitted =
            n > 0 ? std::log(bestStability(seconds[r], kDefaultParameters)) : prior;
        // Averaged in logarithms, so the pull works on ratios: 20 outcomes fitting 8 days against
        // a default of 2 weigh equally and give 4 days.
        logS[r] = (n * fitted + kPseudoCount * prior) / (n + kPseudoCount);
        weight[r] = n + kPseudoCount;
    }
    // Pool adjacent violators over the four ratings.
    std::vector<std::pair<double, double>> blocks;  // (mean, weight), and how many ratings each
    std::vector<int> sizes;
    for (std::size_t r = 0; r < 4; ++r) {
        blocks.push_back({logS[r], weight[r]});
        sizes.push_back(1);
        // A merge lowers the earlier block's mean, which may now fall below the block before it,
        // hence a loop. Means 1, 3, 2 of equal weight become 1 and 2.5.
        while (blocks.size() > 1 && blocks[blocks.size() - 2].first > blocks.back().first) {
            // Copied, not referenced, because the pop below destroys the element.
            auto [m2, w2] = blocks.back();
            const int s2 = sizes.back();
            blocks.pop_back();
            sizes.pop_back();
            auto& [m1, w1] = blocks.back();
            m1 = (m1 * w1 + m2 * w2) / (w1 + w2);
            w1 += w2;
            sizes.back() += s2;
        }
    }
    std::array<double, 4> out{};
    std::size_t r = 0;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        // r runs on across the blocks, so merged ratings share one value before each is held to
        // its own bounds.
        for (int k = 0; k < sizes[b]; ++k, ++r)
            out[r] = std::clamp(std::exp(blocks[b].first), kLowerBounds[r], kUpperBounds[r]);
    }
    return out;
}

// With too few judged reviews the result comes back untouched, tried still false and the
// parameters the defaults.
FitResult fit(const ReviewLog& full, const Parameters& start, int maxEvaluations,
              const std::atomic<bool>* cancel) {
    FitResult result;
    if (full.judgedReviews() < kMinReviewsToFit) return result;
    const ReviewLog log = sample(full);
    result.tried = true;
    result.reviews = static_cast<std::int64_t>(log.judgedReviews());
    const std::int64_t cutoff = heldOutFrom(log);

    Objective objective{&log, cutoff, kDefaultParameters, 0.0};
    const std::array<double, 4> first = firstStabilities(log, cutoff);
    std::copy(first.begin(), first.end(), objective.w.begin());
    std::int64_t training = 0;
    eachJudged(log, [&](const ReviewEvent& e, double) { training += e.at < cutoff; });
    // The loss is a mean, so the prior is divided by the number of training reviews; at least 1
    // avoids dividing by zero.
    objective.prior = kPriorWeight / static_cast<double>(std::max<std::int64_t>(training, 1));

    constexpr unsigned kSearched = kParameterCount - kFirstSearched;
    std::unique_ptr<nlopt_opt_s, OptDeleter> opt(nlopt_create(NLOPT_LN_BOBYQA, kSearched));
    std::vector<double> x, lower, upper;
    for (std::size_t i = kFirstSearched; i < kParameterCount; ++i) {
        // The search must begin inside its bounds, and a given start may lie outside them. Its
        // first four values are not used.
        x.push_back(std::clamp(start[i], kLowerBounds[i], kUpperBounds[i]));
        lower.push_back(kLowerBounds[i]);
        upper.push_back(kUpperBounds[i]);
    }
    nlopt_set_lower_bounds(opt.get(), lower.data());
    nlopt_set_upper_bounds(opt.get(), upper.data());
    objective.cancel = cancel;
    objective.opt = opt.get();
    nlopt_set_min_objective(opt.get(), trainingLoss, &objective);
    nlopt_set_maxeval(opt.get(), maxEvaluations);
    nlopt_set_ftol_rel(opt.get(), 1e-7);
    double best = 0.0;
    // A failed or stopped search still leaves its best point in x.
    nlopt_optimize(opt.get(), x.data(), &best);
    result.evaluations = objective.evaluations;
    // A cancelled search reports itself as not tried and keeps the default parameters, even if the
    // flag was set just after the search ended.
    if (cancel && cancel->load()) {
        result.tried = false;
        return result;
    }
    result.parameters = objective.w;
    for (unsigned i = 0; i < kSearched; ++i) result.parameters[kFirstSearched + i] = x[i];

    // Both losses cover the same held-out reviews, so they compare directly; a tie leaves better
    // false.
    result.heldOutLoss = lossFrom(log, result.parameters, cutoff);
    result.heldOutDefaultLoss = lossFrom(log, kDefaultParameters, cutoff);
    result.better = result.heldOutLoss < result.heldOutDefaultLoss;
    return result;
}

}  // namespace quillmere::fsrs
