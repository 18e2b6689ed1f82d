/*
 * Turns a learner's answers into a replayable log and measures on it how well the memory model and
 * the ease rule foretold recall. ReviewLog::add files rated answers under word indexes; evaluate
 * and finalStates then run the header's replay over them, the first scoring both schedules on the
 * same judged reviews, the second keeping the last state of each word. Answers must be added word
 * by word in time order, since a change of index is what marks a word's first review.
 */
#include "practice/review_log.h"

#include <array>

namespace quillmere {

void ReviewLog::add(const HistoryAnswer& a) {
    if (a.rating < 1 || a.rating > 4) return;
    // Only the last word is compared, so a word that came back after another would get a second
    // index and start afresh.
    if (words.empty() || words.back() != a.word) words.emplace_back(a.word);
    events.push_back({static_cast<std::int32_t>(words.size() - 1), a.at,
                      static_cast<fsrs::Rating>(a.rating), a.easeInterval, isRecallEvidence(a)});
}

std::size_t ReviewLog::judgedReviews() const {
    std::size_t n = 0;
    eachJudged(*this, [&](const ReviewEvent&, double) { ++n; });
    return n;
}

bool isRecallEvidence(const HistoryAnswer& a) {
    if (a.rating < 1) return false;
    if (a.action == "recall" || a.action == "skip") return true;
    return a.action == "grade" && a.mode == "dictation";
}

namespace {

// Log loss and binned RMSE, gathered one prediction at a time.
class Tally {
  public:
    void add(double p, bool recalled) {
        // Keeps both logarithms finite: a certain prediction that proves wrong costs about 9.2,
        // not infinity.
        p = std::clamp(p, 1e-4, 1.0 - 1e-4);
        loss_ -= recalled ? std::log(p) : std::log(1.0 - p);
        Bin& b = bins_[std::min<std::size_t>(static_cast<std::size_t>(p * kBins), kBins - 1)];
        b.predicted += p;
        b.observed += recalled ? 1.0 : 0.0;
        ++b.n;
        ++n_;
    }
    Foresight result() const {
        Foresight f;
        f.reviews = n_;
        if (!n_) return f;
        f.logLoss = loss_ / static_cast<double>(n_);
        double squares = 0.0;
        for (const Bin& b : bins_) {
            if (!b.n) continue;
            const double gap = (b.predicted - b.observed) / static_cast<double>(b.n);
            // Weighted by the bin's reviews: 4 predicted at 0.9 with 3 recalled give a gap of 0.15
            // and add 0.09.
            squares += gap * gap * static_cast<double>(b.n);
        }
        f.rmseBins = std::sqrt(squares / static_cast<double>(n_));
        return f;
    }

  private:
    static constexpr std::size_t kBins = 20;
    struct Bin {
        double predicted = 0.0, observed = 0.0;
        std::int64_t n = 0;
    };
    std::array<Bin, kBins> bins_{};
    double loss_ = 0.0;
    std::int64_t n_ = 0;
};

}  // namespace

Evaluation evaluate(const ReviewLog& log, const fsrs::Parameters& w) {
    Tally model, ease;
    std::int32_t previousInterval = 0;
    replay(log, w,
           [&](const ReviewEvent& e, const fsrs::MemoryState& s, double days, bool first,
               const fsrs::MemoryState&) {
               if (isJudged(e, first, days)) {
                   const bool recalled = e.rating != fsrs::Rating::Again;
                   model.add(fsrs::retrievability(days, s.stability, w), recalled);
                   // With an interval of 10 days, a review after 20 is foretold at 0.81; an
                   // interval of 0 counts as 1, avoiding a division by zero.
                   ease.add(std::pow(0.9, days / std::max(previousInterval, 1)), recalled);
               }
               // Set after the judging, and for unjudged reviews too, so each prediction uses the
               // interval in force before its answer.
               previousInterval = e.easeInterval;
           });
    return {model.result(), ease.result()};
}

double logLoss(const ReviewLog& log, const fsrs::Parameters& w) {
    return logLoss(log, w, [](const ReviewEvent&) { return true; });
}

std::vector<ReplayedWord> finalStates(const ReviewLog& log, const fsrs::Parameters& w) {
    std::vector<ReplayedWord> out;
    replay(log, w,
           [&](const ReviewEvent& e, const fsrs::MemoryState&, double, bool first,
               const fsrs::MemoryState& after) {
               if (first) out.push_back({e.word, {}, 0});
               out.back().state = after;
               out.back().lastAt = e.at;
           });
    return out;
}

}  // namespace quillmere
