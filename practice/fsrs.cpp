#include "practice/fsrs.h"

#include <algorithm>
#include <cmath>

namespace quillmere::fsrs {
namespace {

constexpr double kMinStability = 0.001;
constexpr double kMaxStability = 36500.0;

double clampDifficulty(double d) {
    return std::clamp(d, 1.0, 10.0);
}

// NaN or infinity becomes the minimum, since std::clamp would let a NaN through into later powers.
double clampStability(double s) {
    return std::isfinite(s) ? std::clamp(s, kMinStability, kMaxStability) : kMinStability;
}

double grade(Rating r) {
    return static_cast<double>(static_cast<int>(r));
}

// w20 is the curve's decay; FACTOR makes recall 90 % when days equal stability.
double factorOf(const Parameters& w) {
    return std::pow(0.9, -1.0 / w[20]) - 1.0;
}

// Not clamped here: with the defaults an Easy start comes to about -4.8. firstReview clamps it to
// 1, while nextState drifts toward the raw value.
double initialDifficulty(Rating r, const Parameters& w) {
    return w[4] - std::exp(w[5] * (grade(r) - 1.0)) + 1.0;
}

}  // namespace

// From the parameter ranges the public optimiser keeps to.
const Parameters kLowerBounds = {0.001, 0.001, 0.001, 0.001, 1.0,   0.001, 0.001,
                                 0.001, 0.0,   0.0,   0.001, 0.001, 0.001, 0.001,
                                 0.0,   0.0,   1.0,   0.0,   0.0,   0.0,   0.1};
const Parameters kUpperBounds = {100.0, 100.0, 100.0, 100.0, 10.0, 4.0, 4.0, 0.75, 4.5, 0.8, 3.5,
                                 5.0,   0.25,  0.9,   4.0,   1.0,  6.0, 2.0, 2.0,  0.8, 0.8};

Rating ratingOf(int quality) {
    if (quality >= 5) return Rating::Easy;
    if (quality == 4) return Rating::Good;
    if (quality == 3) return Rating::Hard;
    return Rating::Again;
}

double retrievability(double days, double stability, const Parameters& w) {
    const double s = clampStability(stability);
    return std::pow(1.0 + factorOf(w) * std::max(days, 0.0) / s, -w[20]);
}

// Solves retrievability for days. At retention 0.9 the last factor equals factorOf, so the
// interval is the stability itself. The clamp keeps the power finite for a retention of 0 and the
// wait above zero for 1.
double intervalFor(double stability, double retention, const Parameters& w) {
    const double r = std::clamp(retention, 0.01, 0.99);
    return clampStability(stability) / factorOf(w) * (std::pow(r, -1.0 / w[20]) - 1.0);
}

MemoryState firstReview(Rating rating, const Parameters& w) {
    return {clampStability(w[static_cast<int>(rating) - 1]),
            clampDifficulty(initialDifficulty(rating, w))};
}

MemoryState nextState(const MemoryState& state, double days, Rating rating, const Parameters& w) {
    if (state.stability <= 0.0) return firstReview(rating, w);
    const double s = clampStability(state.stability);
    const double d = clampDifficulty(state.difficulty);
    const double g = grade(rating);

    // Difficulty moves against the rating, less the nearer it is to 10, and drifts back toward
    // the difficulty of a first Easy.
    const double damped = d + (-w[6] * (g - 3.0)) * (10.0 - d) / 9.0;
    const double nextD =
        clampDifficulty(w[7] * initialDifficulty(Rating::Easy, w) + (1.0 - w[7]) * damped);

    double nextS;
    if (days < 1.0) {
        // A second look the same day: stability changes by the short-term rule, and only a
        // failure may lower it.
        double gain = std::exp(w[17] * (g - 3.0 + w[18])) * std::pow(s, -w[19]);
        if (rating >= Rating::Hard) gain = std::max(gain, 1.0);
        nextS = s * gain;
    } else {
        const double r = retrievability(days, s, w);
        if (rating == Rating::Again) {
            const double forgot = w[11] * std::pow(d, -w[12]) * (std::pow(s + 1.0, w[13]) - 1.0) *
                                  std::exp(w[14] * (1.0 - r));
            // The same-day rule's gain is taken out again, so that a lapse followed by a
            // same-day recall cannot leave the word stronger than before it.
            nextS = std::min(forgot, s / std::exp(w[17] * w[18]));
        } else {
            const double hard = rating == Rating::Hard ? w[15] : 1.0;
            const double easy = rating == Rating::Easy ? w[16] : 1.0;
            nextS = s * (1.0 + std::exp(w[8]) * (11.0 - d) * std::pow(s, -w[9]) *
                                   (std::exp(w[10] * (1.0 - r)) - 1.0) * hard * easy);
        }
    }
    return {clampStability(nextS), nextD};
}

}  // namespace quillmere::fsrs
