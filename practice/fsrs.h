// The FSRS-6 memory model: a word's stability (days until recall falls to 90 %), difficulty
// (1 to 10) and the recall expected after some days. Plain values in and out; written from the
// algorithm's public description (open-spaced-repetition, "The Algorithm", FSRS-6) with its
// published default parameters.
#pragma once

#include <array>
#include <cstdint>

namespace quillmere::fsrs {

inline constexpr std::size_t kParameterCount = 21;
using Parameters = std::array<double, kParameterCount>;

// The published FSRS-6 defaults, fitted on many learners' reviews.
inline constexpr Parameters kDefaultParameters = {
    0.212,  1.2931, 2.3065, 8.2956, 6.4133, 0.8334, 3.0194, 0.001,  1.8722, 0.1666, 0.796,
    1.4835, 0.0614, 0.2629, 1.6483, 0.6014, 1.8729, 0.5425, 0.0912, 0.0658, 0.1542};

// The range each parameter may take: a fit stays where the model means something.
extern const Parameters kLowerBounds;
extern const Parameters kUpperBounds;

enum class Rating { Again = 1, Hard = 2, Good = 3, Easy = 4 };

// The typing grade (quality 1 to 5) as one of the four ratings. A word typed cleanly and fast
// (5) was easy; cleanly but slowly (4), good; finished with a wrong key or a hint (3) was
// recalled with effort, hard; two wrong keys or more, or not finished (1, 2), was forgotten.
Rating ratingOf(int quality);

struct MemoryState {
    double stability = 0.0;  // days; 0: never reviewed
    double difficulty = 0.0;
};

// Expected recall after `days` at `stability`.
double retrievability(double days, double stability, const Parameters& w = kDefaultParameters);
// Days until recall falls to `retention`, not rounded.
double intervalFor(double stability, double retention, const Parameters& w = kDefaultParameters);
// The state after the first review.
MemoryState firstReview(Rating rating, const Parameters& w = kDefaultParameters);
// The state after a review `days` after the last one (below one day: a same-day review).
MemoryState nextState(const MemoryState& state, double days, Rating rating,
                      const Parameters& w = kDefaultParameters);

}  // namespace quillmere::fsrs
