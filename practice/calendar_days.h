// Days between two moments as the learner's calendar counts them: an evening review and the
// next morning's are one day apart, two reviews on one date none, whatever the hours between.
#pragma once

#include <cstdint>

namespace quillmere {

// Local calendar dates from `from` to `to` (seconds since the epoch); 0 when `to` is not later.
std::int64_t calendarDaysBetween(std::int64_t from, std::int64_t to);

}  // namespace quillmere
