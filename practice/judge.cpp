#include "practice/judge.h"

#include <algorithm>

namespace quillmere {

Judgement judgeAnswer(std::string_view typed, std::string_view expected, int errors,
                      double elapsedMs) {
    Judgement j;
    j.correct = typed == expected;
    if (!j.correct) {
        j.quality = errors < 2 ? 3 : 2;
        return j;
    }
    const double length = static_cast<double>(std::max<std::size_t>(expected.size(), 1));
    j.accuracy = std::max(0.0, 1.0 - static_cast<double>(errors) / length);
    if (errors >= 2) {
        j.quality = 2;
    } else if (errors == 1) {
        j.quality = 3;
    } else {
        // 800 ms per byte of the word is a fast answer; the bound itself still counts.
        j.quality = elapsedMs <= 800.0 * static_cast<double>(expected.size()) ? 5 : 4;
    }
    return j;
}

}  // namespace quillmere
