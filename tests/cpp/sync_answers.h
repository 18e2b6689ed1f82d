// Answers as a history or a journal holds them, for the sync tests and the sync benchmark.
#pragma once

#include <cstdint>
#include <string>

#include "history/study_history.h"

namespace testing_support {

// A clean recall in dictation of a word of `book`, claimed for it.
inline quillmere::Answer Recall(std::int64_t seq, std::int64_t at, const std::string& word,
                                const std::string& book = "eighty") {
    quillmere::Answer a;
    a.seq = seq;
    a.at = at;
    a.word = word;
    a.book = book;
    a.action = "recall";
    a.rating = 3;
    a.mode = "dictation";
    a.ease = 2.5;
    a.clean = true;
    a.accuracy = 1.0;
    a.claim = book;
    return a;
}

}  // namespace testing_support
