// The memory model's parameters fitted to one learner's recalls. The first stabilities are
// estimated first, from each word's second review (drawn toward the defaults where outcomes
// are few, and kept in order); the rest by minimising the log loss of the recall the model
// predicts (NLopt's BOBYQA within each parameter's range) with a pull toward the defaults.
// The loss counts recalls on a later day than the review before. The last fifth of those, by
// time, is held out: the fit is used only when it predicts them better than the defaults do.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "practice/fsrs.h"
#include "practice/review_log.h"

namespace quillmere::fsrs {

// Reviews that were not a first sight, needed before a fit is tried: 21 parameters want tens
// of outcomes each, and a held-out fifth must still say something.
inline constexpr std::size_t kMinReviewsToFit = 400;
// At most this many events take part (whole words, spread over the log): a fit stays a matter
// of seconds for a learner with years of history.
inline constexpr std::size_t kMaxEventsToFit = 200'000;
// The pull toward the defaults: a normal prior on each parameter around its default, with a
// tenth of the parameter's range as its spread. Against the mean loss of n reviews it weighs
// 1/(2n): it matters for a learner with a few hundred reviews and fades with thousands.
inline constexpr double kPriorWeight = 0.5;

struct FitResult {
    bool tried = false;   // enough reviews to fit
    bool better = false;  // the fitted parameters predict the held-out words better
    Parameters parameters = kDefaultParameters;  // fitted (used only when better)
    double heldOutLoss = 0.0;                    // log loss on the held-out words, fitted
    double heldOutDefaultLoss = 0.0;             // the same with the default parameters
    std::int64_t reviews = 0;                    // judged reviews taken part
    int evaluations = 0;
};

// `start`: the parameters the search begins from (the defaults, or a previous fit). `cancel`,
// when given and set, stops the search at its next evaluation (nothing is then used).
FitResult fit(const ReviewLog& log, const Parameters& start = kDefaultParameters,
              int maxEvaluations = 3000, const std::atomic<bool>* cancel = nullptr);

// The judged reviews a fit of `log` takes part (FitResult::reviews): the same count means the
// same reviews to fit, as a start can check before fitting again.
std::int64_t reviewsToFit(const ReviewLog& log);
// The time from which reviews are held out: the last fifth of the counted ones.
std::int64_t heldOutFrom(const ReviewLog& log);
// Mean log loss over the held-out reviews.
double heldOutLoss(const ReviewLog& log, const Parameters& w);
// The first stabilities (Again to Easy) that the second reviews before `before` suggest.
std::array<double, 4> firstStabilities(const ReviewLog& log, std::int64_t before);

}  // namespace quillmere::fsrs
