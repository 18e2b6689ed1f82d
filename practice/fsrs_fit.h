// The memory model's parameters fitted to one learner's reviews, by minimising the log loss of
// the recall it predicts (NLopt's BOBYQA within each parameter's range). A fifth of the words
// is held out: the fit is used only when it predicts them better than the defaults do.
#pragma once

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

struct FitResult {
    bool tried = false;   // enough reviews to fit
    bool better = false;  // the fitted parameters predict the held-out words better
    Parameters parameters = kDefaultParameters;  // fitted (used only when better)
    double heldOutLoss = 0.0;                    // log loss on the held-out words, fitted
    double heldOutDefaultLoss = 0.0;             // the same with the default parameters
    std::int64_t reviews = 0;                    // judged reviews taken part
    int evaluations = 0;
};

// `start`: the parameters the search begins from (the defaults, or a previous fit).
FitResult fit(const ReviewLog& log, const Parameters& start = kDefaultParameters,
              int maxEvaluations = 3000);

}  // namespace quillmere::fsrs
