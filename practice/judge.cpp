/*
 * Compares the typed bytes with the word, then grades a match by its misses. A mismatch returns
 * early with quality 2 and accuracy 0, whatever the counts.
 */
#include "practice/judge.h"

#include <algorithm>

namespace quillmere {

Judgement judgeAnswer(std::string_view typed, std::string_view expected, int wrongKeys, int hints,
                      bool isNew) {
    Judgement j;
    j.correct = typed == expected;
    const long misses = static_cast<long>(std::max(wrongKeys, 0)) + std::max(hints, 0);
    // Letters, not bytes: a hint on "café" gives one of four.
    const auto letters = static_cast<long>(std::max<std::ptrdiff_t>(
        1, std::count_if(expected.begin(), expected.end(),
                         [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; })));
    if (!j.correct) {
        j.quality = 2;
        return j;
    }
    j.accuracy = misses >= letters ? 0.0 : 1.0 - static_cast<double>(misses) / letters;
    // One hint on a two-letter word is half of it (2 >= 2) and gives 2; on three letters, a word
    // met before still gets 3.
    const bool mostGiven = hints > 0 && 2L * hints >= letters;
    if (misses == 0) {
        j.quality = 4;
    } else if (misses == 1 && !mostGiven) {
        j.quality = isNew ? 2 : 3;
    } else {
        j.quality = 2;
    }
    return j;
}

}  // namespace quillmere
