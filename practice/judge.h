// Turning a finished answer into a quality score from 1 to 5, the rating map in one place:
//   a clean recall                                          → 4 (Good)
//   one wrong key or one hint                               → 3 (Hard), 2 (Again) for a new word
//   two or more, a hint that gave half the word, not right  → 2 (Again)
//   a skip                                                  → 1 (Again); 认识 → Easy
// Typing speed never gives Easy (5): how fast a learner types says more about their fingers
// than their memory, and an Easy wrongly given costs weeks before the word is seen again.
#pragma once

#include <string_view>

namespace quillmere {

struct Judgement {
    bool correct = false;
    int quality = 1;
    double accuracy = 0.0;  // letters right at the first try, 0 to 1
};

// A clean answer: typed right at once, without a wrong key or a hint (a word marked as known
// counts as clean too). The relearning queue, the error book, the statistics and the page all
// count by this rule.
inline bool isCleanAnswer(int quality, int wrongKeys, int hints) {
    return quality >= 4 && wrongKeys == 0 && hints == 0;
}

// `typed` against the word, with the wrong keys and hints it took; `isNew`: the word was never
// met before. Changes nothing.
Judgement judgeAnswer(std::string_view typed, std::string_view expected, int wrongKeys, int hints,
                      bool isNew);

}  // namespace quillmere
