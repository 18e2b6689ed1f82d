/*
 * Replays the review log to set predicted recall against what came, fits new parameters when
 * asked, and runs this on a background thread that leaves one report to collect. A job may first
 * wait, then reads the history into a log of its own, measures it and stores the result in done_
 * for take(). mutex_ guards done_ and stop_, while running_, waiting_ and cancel_ are atomics read
 * without it.
 */
#include "app/model_worker.h"

#include "history/study_history.h"

namespace quillmere {

MemoryReport reportOn(const ReviewLog& log, const fsrs::Parameters& parameters, bool fit,
                      std::int64_t now, const std::atomic<bool>* cancel) {
    MemoryReport report;
    report.evaluation = evaluate(log, parameters);
    report.judged = static_cast<std::int64_t>(log.judgedReviews());
    // The last 30 days' reviews that tested memory on a later day: what the model expected
    // of them, and what came.
    double recalled = 0.0;
    replay(log, parameters,
           [&](const ReviewEvent& e, const fsrs::MemoryState& before, double days, bool first,
               const fsrs::MemoryState&) {
               if (!isJudged(e, first, days) || e.at < now - 30 * 86400) return;
               ++report.reviews30;
               // The prediction uses the state before this answer. Four such reviews with one
               // rated Again give a retention30 of 3 / 4 = 0.75, beside the mean of their four
               // predictions.
               report.predicted30 += fsrs::retrievability(days, before.stability, parameters);
               recalled += e.rating != fsrs::Rating::Again ? 1.0 : 0.0;
           });
    // With no reviews in the window both figures stay 0, and nothing is divided by zero.
    if (report.reviews30) {
        report.retention30 = recalled / static_cast<double>(report.reviews30);
        report.predicted30 /= static_cast<double>(report.reviews30);
    }
    if (fit) report.fit = fsrs::fit(log, parameters, 3000, cancel);
    return report;
}

ModelWorker::~ModelWorker() {
    cancel_ = true;  // closing the window ends the program, not after a fit of some seconds
    {
        // Setting stop_ under the mutex means a waiting thread cannot miss the wake-up between
        // checking stop_ and going to sleep.
        const std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    stopping_.notify_all();
    if (thread_.joinable()) thread_.join();
}

bool ModelWorker::start(const std::filesystem::path& file, const fsrs::Parameters& parameters,
                        bool fit, std::int64_t now, std::chrono::seconds after,
                        std::optional<std::int64_t> lastFitReviews) {
    if (running_ && !waiting_) return false;
    if (running_) {
        // A job still waiting to begin gives way to one asked for now.
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        stopping_.notify_all();
    }
    // A finished thread stays joinable until joined, and assigning over a joinable std::thread
    // ends the program.
    if (thread_.joinable()) thread_.join();
    stop_ = false;
    running_ = true;
    waiting_ = after.count() > 0;
    thread_ = std::thread([this, file, parameters, fit, now, after, lastFitReviews] {
        if (waiting_) {
            std::unique_lock<std::mutex> lock(mutex_);
            const bool stopped = stopping_.wait_for(lock, after, [this] { return stop_; });
            waiting_ = false;
            if (stopped) {
                running_ = false;
                return;
            }
        }
        ReviewLog log;
        MemoryReport report;
        if (StudyHistory::eachReview(
                file,
                [&](const Review& r) {
                    log.add({r.word, r.at, r.action, r.rating, r.mode, r.interval});
                },
                report.error)) {
            // Nothing new to fit since the last fit: its parameters stand.
            const bool same = fit && lastFitReviews && fsrs::reviewsToFit(log) == *lastFitReviews;
            // A skipped fit still gets a fresh evaluation. If the history cannot be read, the
            // report carries only its error.
            report = reportOn(log, parameters, fit && !same, now, &cancel_);
            report.fitSkipped = same;
        }
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            done_ = std::move(report);
        }
        // Cleared after done_ is stored, so whoever sees running() turn false finds the report
        // waiting.
        running_ = false;
    });
    return true;
}

std::optional<MemoryReport> ModelWorker::take() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(done_, std::nullopt);
}

}  // namespace quillmere
