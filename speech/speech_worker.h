// The voice on a thread of its own (flite allows one thread at a time): a word is said ahead as
// soon as it is known it will be asked, so it is heard as it is shown, and practice never waits
// for a word it does not need yet.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "speech/flite_speech.h"

namespace quillmere {

class SpeechWorker {
  public:
    SpeechWorker();
    ~SpeechWorker();  // the words not begun are dropped; the one being said is finished
    SpeechWorker(const SpeechWorker&) = delete;
    SpeechWorker& operator=(const SpeechWorker&) = delete;

    // The text said in `voice`: at once when said ahead, else before anything waiting.
    std::optional<SpokenWord> speak(const std::string& text, const std::string& voice,
                                    double stretch);
    // The same, told to `done` rather than waited for: at once, on this thread, when it was said
    // already; else on the voice's thread once it is (with nothing if the voice stops first).
    using Done = std::function<void(std::optional<SpokenWord>)>;
    void speakThen(const std::string& text, const std::string& voice, double stretch, Done done);
    // Says these after whatever is asked for now, without waiting; words asked ahead earlier
    // and not begun give way to them (at most kAhead wait).
    void ahead(const std::vector<std::string>& texts, const std::string& voice, double stretch);

  private:
    using Result = std::shared_future<std::optional<SpokenWord>>;
    struct Job {
        std::string key, text, voice;
        double stretch = 1.0;
        std::promise<std::optional<SpokenWord>> promise;
    };
    static constexpr std::size_t kAhead = 4;
    static std::string keyOf(const std::string& text, const std::string& voice,
                             int stretchPermille);
    // The word's key goes to `key`.
    Result enqueue(const std::string& text, const std::string& voice, double stretch, bool now,
                   std::string* key = nullptr);
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    // Asked for now, said first and never dropped; and said ahead, at most kAhead, the oldest
    // giving way: look-ahead can never push out the word on screen.
    std::deque<Job> now_;
    std::deque<Job> ahead_;
    // Said or being said, by key: a word said again is not said anew. Bounded.
    std::map<std::string, Result> known_;
    std::deque<std::string> order_;  // the keys of known_, oldest first
    // Told when the word of their key is said; under mutex_, as the saying's result is set.
    std::multimap<std::string, Done> waiting_;
    bool stopping_ = false;
    std::thread thread_;  // the one thread that calls flite; last: started when all is there
};

}  // namespace quillmere
