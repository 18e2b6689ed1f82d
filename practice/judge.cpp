#include "practice/judge.h"

#include <algorithm>

#include "host/json_read.h"

namespace quillmere {

nlohmann::json judgeAnswer(const nlohmann::json& args, const std::string& wordId) {
    const std::string typed = nimbra::ArgString(args, "typed", "");
    const int errors = nimbra::ArgInt(args, "errorCount", 0);
    const double elapsedMs = nimbra::ArgDouble(args, "elapsedMs", 0.0);
    const double length = static_cast<double>(std::max<std::size_t>(wordId.size(), 1));

    const bool correct = typed == wordId;
    int q;
    double accuracy = 0.0;
    if (!correct) {
        q = errors < 2 ? 3 : 2;
    } else {
        accuracy = std::max(0.0, 1.0 - static_cast<double>(errors) / length);
        if (errors >= 2) {
            q = 2;
        } else if (errors == 1) {
            q = 3;
        } else {
            // 800 ms per byte of the word is a fast answer; the bound itself still counts.
            q = elapsedMs <= 800.0 * static_cast<double>(wordId.size()) ? 5 : 4;
        }
    }
    return {{"correct", correct}, {"q", q}, {"accuracy", accuracy}, {"errorCount", errors}};
}

}  // namespace quillmere
