/*
 * Plain checks on values already in memory, with nothing corrected or stored. isSoundAnswer joins
 * its tests with &&, so one failed field refuses the whole answer; it leans on isText, within and
 * isDeviceId for sizes, inclusive ranges and origins.
 */
#include "history/answer_rules.h"

#include <cmath>
#include <limits>

#include "base/utf8.h"

namespace quillmere {
namespace {

// Lengths are in bytes, not characters, and are tested first, so an oversized text is refused
// without being scanned as UTF-8.
bool isText(std::string_view text, std::size_t minBytes, std::size_t maxBytes) {
    return text.size() >= minBytes && text.size() <= maxBytes && nimbra::IsValidUtf8(text);
}

bool within(std::int64_t v, std::int64_t low, std::int64_t high) {
    return v >= low && v <= high;
}

}  // namespace

bool isDeviceId(std::string_view id) {
    if (id.empty() || id.size() > kMaxDeviceBytes) return false;
    for (const char c : id) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '-')) return false;
    }
    return true;
}

bool isSoundAnswer(const Answer& a, std::size_t maxWordBytes) {
    const std::string_view action = a.action;
    const bool known = action == "grade" || action == "known" || action == "skip" ||
                       action == "recall" || action == "copy";
    constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
    return known && a.at >= 0 && isText(a.word, 1, maxWordBytes) &&
           isText(a.book, 0, kMaxBookBytes) && within(a.rating, 0, 4) && within(a.quality, 0, 5) &&
           within(a.wrongKeys, 0, 1'000'000) && within(a.hints, 0, 1'000'000) && a.elapsedMs >= 0 &&
           isText(a.mode, 1, 32) && within(a.interval, 0, kInt32Max) && std::isfinite(a.ease) &&
           (a.device.empty() || isDeviceId(a.device)) && (a.device.empty() || a.seq != 0) &&
           (a.accuracy == -1.0 || (a.accuracy >= 0.0 && a.accuracy <= 1.0)) &&
           within(a.slot, 0, kInt32Max) && isText(a.claim, 0, kMaxBookBytes);
}

}  // namespace quillmere
