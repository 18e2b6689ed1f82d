#include "base/local_day.h"

#include <ctime>

namespace nimbra {

std::int64_t LocalMidnight(std::int64_t time, int days) {
    const auto t = static_cast<std::time_t>(time);
    std::tm day{};
    localtime_r(&t, &day);
    day.tm_hour = day.tm_min = day.tm_sec = 0;
    day.tm_mday += days;  // mktime carries over months and years
    day.tm_isdst = -1;    // and finds whether summer time applies on that day
    return static_cast<std::int64_t>(std::mktime(&day));
}

std::string LocalDate(std::int64_t time) {
    const auto t = static_cast<std::time_t>(time);
    std::tm day{};
    localtime_r(&t, &day);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &day);
    return text;
}

}  // namespace nimbra
