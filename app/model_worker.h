// The memory model measured against the learner's history, and fitted to it when asked, on a
// thread of its own: reading years of answers and a fit take seconds, and practice never
// waits for them.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "practice/fsrs_fit.h"
#include "practice/review_log.h"

namespace quillmere {

struct MemoryReport {
    Evaluation evaluation;     // with the parameters in use when it was made
    std::int64_t judged = 0;   // reviews that were not a first sight
    double retention30 = 0.0;  // share of the last 30 days' judged reviews recalled
    double predicted30 = 0.0;  // the recall the model expected of them, on average
    std::int64_t reviews30 = 0;
    std::optional<fsrs::FitResult> fit;  // when a fit was asked for
    bool fitSkipped = false;             // asked for, but the reviews were those of the last fit
    std::string error;                   // why the history could not be read
};

class ModelWorker {
  public:
    ModelWorker() = default;
    ModelWorker(const ModelWorker&) = delete;
    ModelWorker& operator=(const ModelWorker&) = delete;
    ~ModelWorker();  // waits for a job under way

    // Reads the history at `file` and measures the model with `parameters` (and fits it when
    // `fit`); false, changing nothing, while a job is under way. A job still waiting to begin
    // gives way.
    // `after`: a wait first (a fit of its own leaves the start-up to the learner's first word).
    // `lastFitReviews`: the reviews the last fit took; the same again, the fit is skipped.
    bool start(const std::filesystem::path& file, const fsrs::Parameters& parameters, bool fit,
               std::int64_t now, std::chrono::seconds after = std::chrono::seconds(0),
               std::optional<std::int64_t> lastFitReviews = std::nullopt);
    bool running() const { return running_; }
    // Begun, but still waiting before it reads: a job asked for now takes its place.
    bool waiting() const { return waiting_; }
    // The finished job's report, once.
    std::optional<MemoryReport> take();

  private:
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<bool> waiting_{false};  // begun, but still waiting to read
    std::atomic<bool> cancel_{false};   // set when the worker ends: a fit under way stops
    std::mutex mutex_;
    std::condition_variable stopping_;
    bool stop_ = false;
    std::optional<MemoryReport> done_;
};

// The report on `log` at `now`, fitting when `fit` (stopped when `cancel` is set).
MemoryReport reportOn(const ReviewLog& log, const fsrs::Parameters& parameters, bool fit,
                      std::int64_t now, const std::atomic<bool>* cancel = nullptr);

}  // namespace quillmere
