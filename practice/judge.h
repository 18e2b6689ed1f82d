// Turning a finished answer into a quality score from 1 to 5.
#pragma once

#include <string_view>

namespace quillmere {

struct Judgement {
    bool correct = false;
    int quality = 1;
    double accuracy = 0.0;  // 0 to 1 for sensible counts; negative counts raise it above 1
};

// A clean answer: typed right at once, without a wrong key or a hint (a word marked as known
// counts as clean too). The relearning queue, the error book, the statistics and the page all
// count by this rule.
inline bool isCleanAnswer(int quality, int wrongKeys, int hints) {
    return quality >= 4 && wrongKeys == 0 && hints == 0;
}

// `typed` against the word, with the wrong keys (and hints) it took and the time from its first
// key to its last. Changes nothing.
Judgement judgeAnswer(std::string_view typed, std::string_view expected, int errors,
                      double elapsedMs);

}  // namespace quillmere
