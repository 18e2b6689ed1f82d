// Local calendar days: the learner's "today" starts at local midnight, whatever the clocks do.
#pragma once

#include <cstdint>

namespace nimbra {

// Local midnight `days` days after the local day of `time` (seconds since the epoch).
std::int64_t LocalMidnight(std::int64_t time, int days = 0);

}  // namespace nimbra
