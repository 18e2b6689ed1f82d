// The fit on a review log from a file, for bench/fit_vs_reference.js: `split LOG` prints the
// time from which reviews are held out; `eval LOG [w0,...,w20]` fits the log and prints the
// held-out log loss of the defaults, of this program's fit (as used: the defaults unless it
// predicts better) and of the parameters given (another optimizer's, fitted on the same
// reviews before that time), all counted the same way.
// A log line: word, seconds since the epoch, rating 1..4, tab-separated, each word's in order.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "practice/fsrs_fit.h"

using namespace quillmere;

namespace {

ReviewLog readLog(const char* path) {
    ReviewLog log;
    std::ifstream in(path);
    std::string word, line;
    std::int64_t at = 0;
    int rating = 0;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        if (std::getline(fields, word, '\t') && fields >> at >> rating)
            log.add({word, at, "recall", rating, "dictation", 0});
    }
    return log;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: fit_bench split|eval LOG [w0,...,w20]\n");
        return 2;
    }
    const std::string mode = argv[1];
    const ReviewLog log = readLog(argv[2]);
    if (mode == "split") {
        std::printf("%lld\n", static_cast<long long>(fsrs::heldOutFrom(log)));
        return 0;
    }
    const auto started = std::chrono::steady_clock::now();
    const fsrs::FitResult fit = fsrs::fit(log);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // The fit scores the defaults on the same held-out reviews; untried, they are scored here.
    const double defaults =
        fit.tried ? fit.heldOutDefaultLoss : fsrs::heldOutLoss(log, fsrs::kDefaultParameters);
    std::printf(
        "{\"reviews\":%zu,\"tried\":%s,\"used\":%s,\"defaults\":%.5f,\"fitted\":%.5f,"
        "\"inUse\":%.5f,\"seconds\":%.3f",
        log.judgedReviews(), fit.tried ? "true" : "false", fit.better ? "true" : "false", defaults,
        fit.tried ? fit.heldOutLoss : defaults, fit.better ? fit.heldOutLoss : defaults, seconds);
    if (argc > 3) {
        fsrs::Parameters w = fsrs::kDefaultParameters;
        std::istringstream list(argv[3]);
        std::string value;
        for (std::size_t i = 0; i < w.size() && std::getline(list, value, ','); ++i)
            w[i] = std::stod(value);
        std::printf(",\"reference\":%.5f", fsrs::heldOutLoss(log, w));
    }
    std::printf("}\n");
    return 0;
}
