#include "app/model_worker.h"

#include "history/study_history.h"

namespace quillmere {

MemoryReport reportOn(const ReviewLog& log, const fsrs::Parameters& parameters, bool fit,
                      std::int64_t now) {
    MemoryReport report;
    report.evaluation = evaluate(log, parameters);
    report.judged = static_cast<std::int64_t>(log.judgedReviews());
    std::int32_t word = -1;
    for (const ReviewEvent& e : log.events) {
        const bool first = e.word != word;
        word = e.word;
        if (first || e.at < now - 30 * 86400) continue;
        ++report.reviews30;
        report.retention30 += e.rating != fsrs::Rating::Again ? 1.0 : 0.0;
    }
    if (report.reviews30) report.retention30 /= static_cast<double>(report.reviews30);
    if (fit) report.fit = fsrs::fit(log, parameters);
    return report;
}

ModelWorker::~ModelWorker() {
    if (thread_.joinable()) thread_.join();
}

bool ModelWorker::start(const std::filesystem::path& file, const fsrs::Parameters& parameters,
                        bool fit, std::int64_t now) {
    if (running_) return false;
    if (thread_.joinable()) thread_.join();  // the last job is over: its thread is done
    running_ = true;
    thread_ = std::thread([this, file, parameters, fit, now] {
        ReviewLog log;
        MemoryReport report;
        if (StudyHistory::eachReview(
                file,
                [&](const Review& r) { log.add(r.word, r.at, r.action, r.quality, r.interval); },
                report.error)) {
            report = reportOn(log, parameters, fit, now);
        }
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            done_ = std::move(report);
        }
        running_ = false;
    });
    return true;
}

std::optional<MemoryReport> ModelWorker::take() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(done_, std::nullopt);
}

}  // namespace quillmere
