/*
 * Turns both moments into day numbers of their local dates and subtracts those, so days of 23 or
 * 25 hours count as one.
 */
#include "practice/calendar_days.h"

#include <ctime>

namespace quillmere {
namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's days_from_civil).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // The year is counted from March, which puts the leap day last and keeps it from shifting
    // later months.
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

std::int64_t localDayNumber(std::int64_t time) {
    const auto t = static_cast<std::time_t>(time);
    std::tm local{};
    // If the local time cannot be had, the UTC day stands in.
    if (!localtime_r(&t, &local)) return time / 86400;
    return daysFromCivil(static_cast<std::int64_t>(local.tm_year) + 1900,
                         static_cast<unsigned>(local.tm_mon + 1),
                         static_cast<unsigned>(local.tm_mday));
}

}  // namespace

std::int64_t calendarDaysBetween(std::int64_t from, std::int64_t to) {
    if (to <= from) return 0;
    const std::int64_t days = localDayNumber(to) - localDayNumber(from);
    // A zone change can set the local date back although time moved on; that counts as 0.
    return days > 0 ? days : 0;
}

}  // namespace quillmere
