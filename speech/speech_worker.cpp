/*
 * Runs flite on a single background thread fed by two queues, one for words wanted now and one for
 * words said ahead. A request becomes a job with a promise and a shared future kept under a key of
 * stretch, voice and text, so a repeated request shares the first one's result. The thread takes
 * the next job, says it outside the lock, then sets the result and collects its waiting callbacks
 * under the same lock. That pairing lets speakThen test for a result and register a callback with
 * no gap in which the word could finish unnoticed.
 */
#include "speech/speech_worker.h"

#include <chrono>

#include "speech/speech_address.h"

namespace quillmere {

SpeechWorker::SpeechWorker() : thread_([this] { run(); }) {}

SpeechWorker::~SpeechWorker() {
    std::multimap<std::string, Done> waiting;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        // Each dropped job is still answered, with nothing, so a caller blocked in speak()
        // returns.
        for (std::deque<Job>* queue : {&now_, &ahead_}) {
            for (Job& job : *queue) job.promise.set_value(std::nullopt);
            queue->clear();
        }
    }
    wake_.notify_all();
    // Joined before waiting_ is taken, since the word being said still tells its own waiters.
    thread_.join();
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        waiting.swap(waiting_);
    }
    for (auto& [key, done] : waiting) done(std::nullopt);
}

std::string SpeechWorker::keyOf(const std::string& text, const std::string& voice,
                                int stretchPermille) {
    // Text comes last, for example "1250|slt|apple" for a stretch of 1.25.
    return std::to_string(stretchPermille) + "|" + voice + "|" + text;
}

SpeechWorker::Result SpeechWorker::enqueue(const std::string& text, const std::string& voice,
                                           double stretch, bool now, std::string* keyOut) {
    // Said at the stretch its address carries, so the address finds what was said.
    const int permille = stretchPermilleOf(stretch);
    stretch = permille / 1000.0;
    const std::string key = keyOf(text, voice, permille);
    if (keyOut) *keyOut = key;
    const std::lock_guard<std::mutex> lock(mutex_);
    // Found whether queued, being said or finished. A result of nothing is kept too, so a failure
    // is not retried while its entry lasts.
    if (const auto it = known_.find(key); it != known_.end()) {
        // Asked for now while still waiting among words said ahead: it goes first.
        if (now) {
            for (auto job = ahead_.begin(); job != ahead_.end(); ++job) {
                if (job->key != key) continue;
                now_.push_back(std::move(*job));
                ahead_.erase(job);
                break;
            }
        }
        return it->second;
    }
    Job job{key, text, voice, stretch, {}};
    Result result = job.promise.get_future().share();
    if (now) {
        now_.push_back(std::move(job));
    } else {
        ahead_.push_back(std::move(job));
        // The oldest gives way: with a, b, c, d waiting, adding e drops a. Its key leaves known_
        // so that it can be asked for again.
        while (ahead_.size() > kAhead) {
            known_.erase(ahead_.front().key);
            ahead_.front().promise.set_value(std::nullopt);
            ahead_.pop_front();
        }
    }
    known_.emplace(key, result);
    order_.push_back(key);
    // Kept: as many as the voice keeps, and whatever still waits.
    while (order_.size() > 64) {
        known_.erase(order_.front());
        order_.pop_front();
    }
    wake_.notify_one();
    return result;
}

std::optional<SpokenWord> SpeechWorker::speak(const std::string& text, const std::string& voice,
                                              double stretch) {
    if (!isSpeakableWord(text)) return std::nullopt;
    // Blocks without holding mutex_. It must not be called from a callback on the voice's thread,
    // which would wait for itself.
    return enqueue(text, voice, stretch, true).get();
}

void SpeechWorker::speakThen(const std::string& text, const std::string& voice, double stretch,
                             Done done) {
    if (!isSpeakableWord(text)) return done(std::nullopt);
    std::string key;
    const Result result = enqueue(text, voice, stretch, true, &key);
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // A result is set under the lock: not ready now, it will tell the waiters when it is.
        if (result.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            waiting_.emplace(key, std::move(done));
            return;
        }
    }
    // Called with the lock released, so `done` may ask for another word.
    done(result.get());
}

void SpeechWorker::ahead(const std::vector<std::string>& texts, const std::string& voice,
                         double stretch) {
    for (const std::string& text : texts) {
        if (isSpeakableWord(text)) enqueue(text, voice, stretch, false);
    }
}

void SpeechWorker::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !now_.empty() || !ahead_.empty(); });
            if (stopping_) return;
            std::deque<Job>& queue = now_.empty() ? ahead_ : now_;
            job = std::move(queue.front());
            queue.pop_front();
        }
        // Said without the lock, so that requests can queue meanwhile.
        std::optional<SpokenWord> spoken = sayWord(job.text, job.voice, job.stretch);
        std::vector<Done> told;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            job.promise.set_value(spoken);
            const auto [from, to] = waiting_.equal_range(job.key);
            for (auto it = from; it != to; ++it) told.push_back(std::move(it->second));
            waiting_.erase(from, to);
        }
        for (Done& done : told) done(spoken);
    }
}

}  // namespace quillmere
