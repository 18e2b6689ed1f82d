/*
 * Searches for parameters that lower the log loss on four fifths of a learner's words, then scores
 * them and the defaults on the rest. fit thins a long log with sample, hands NLopt the
 * trainingLoss callback with an Objective as its context, and compares both losses on the words
 * heldOut picks. That split depends on the word index alone, so training and scoring agree on it.
 */
#include "practice/fsrs_fit.h"

#include <nlopt.h>

#include <memory>
#include <vector>

namespace quillmere::fsrs {
namespace {

bool heldOut(std::int32_t word) {
    return word % 5 == 4;
}

// Whole words, every k-th, so that at most kMaxEventsToFit events remain.
ReviewLog sample(const ReviewLog& log) {
    if (log.events.size() <= kMaxEventsToFit) return log;
    // Rounded up: 450,000 events give a step of 3, which keeps words 0, 3, 6 and so on with their
    // whole histories.
    const std::size_t step = (log.events.size() + kMaxEventsToFit - 1) / kMaxEventsToFit;
    ReviewLog out;
    std::int32_t last = -1;
    for (ReviewEvent e : log.events) {
        if (static_cast<std::size_t>(e.word) % step != 0) continue;
        if (e.word != last) {
            last = e.word;
            out.words.push_back(log.words[static_cast<std::size_t>(e.word)]);
        }
        // Indexes are made dense again because heldOut works on them: with a step of 5 the old
        // ones would all be multiples of 5 and no word would be held out.
        e.word = static_cast<std::int32_t>(out.words.size() - 1);
        out.events.push_back(e);
    }
    return out;
}

struct Objective {
    const ReviewLog* log;
    int evaluations = 0;
};

double trainingLoss(unsigned n, const double* x, double*, void* data) {
    auto* o = static_cast<Objective*>(data);
    Parameters w{};
    for (unsigned i = 0; i < n; ++i) w[i] = x[i];
    ++o->evaluations;
    return logLoss(*o->log, w, [](std::int32_t word) { return !heldOut(word); });
}

struct OptDeleter {
    void operator()(nlopt_opt o) const { nlopt_destroy(o); }
};

}  // namespace

FitResult fit(const ReviewLog& full, const Parameters& start, int maxEvaluations) {
    FitResult result;
    if (full.judgedReviews() < kMinReviewsToFit) return result;
    const ReviewLog log = sample(full);
    result.tried = true;
    result.reviews = static_cast<std::int64_t>(log.judgedReviews());

    std::unique_ptr<nlopt_opt_s, OptDeleter> opt(nlopt_create(NLOPT_LN_BOBYQA, kParameterCount));
    std::vector<double> x(start.begin(), start.end());
    // NLopt refuses a starting point outside its bounds.
    for (std::size_t i = 0; i < kParameterCount; ++i)
        x[i] = std::clamp(x[i], kLowerBounds[i], kUpperBounds[i]);
    nlopt_set_lower_bounds(opt.get(), kLowerBounds.data());
    nlopt_set_upper_bounds(opt.get(), kUpperBounds.data());
    Objective objective{&log};
    nlopt_set_min_objective(opt.get(), trainingLoss, &objective);
    nlopt_set_maxeval(opt.get(), maxEvaluations);
    nlopt_set_ftol_rel(opt.get(), 1e-7);
    double best = 0.0;
    // A failed or stopped search still leaves its best point in x.
    nlopt_optimize(opt.get(), x.data(), &best);
    result.evaluations = objective.evaluations;
    for (std::size_t i = 0; i < kParameterCount; ++i) result.parameters[i] = x[i];

    const auto onHeldOut = [](std::int32_t word) { return heldOut(word); };
    result.heldOutLoss = logLoss(log, result.parameters, onHeldOut);
    result.heldOutDefaultLoss = logLoss(log, kDefaultParameters, onHeldOut);
    // Strict, so a tie, such as 0 against 0 when no held-out review was judged, leaves better
    // false.
    result.better = result.heldOutLoss < result.heldOutDefaultLoss;
    return result;
}

}  // namespace quillmere::fsrs
