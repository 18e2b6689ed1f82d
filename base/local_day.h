// Local calendar days: the learner's "today" starts at local midnight, whatever the clocks do.
#pragma once

#include <cstdint>
#include <string>

namespace nimbra {

// Local midnight `days` days after the local day of `time` (seconds since the epoch).
std::int64_t LocalMidnight(std::int64_t time, int days = 0);
// The local date of `time` as "2026-12-13".
std::string LocalDate(std::int64_t time);

}  // namespace nimbra
