// Wall-clock seconds, injectable so that schedules can be tested at any moment.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <limits>

namespace quillmere {

using Clock = std::function<std::int64_t()>;

inline std::int64_t systemNow() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

// The file and the page hold times as signed 32-bit seconds: later ones saturate, never wrap.
inline std::int32_t saturateToInt32(std::int64_t value) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value > kMax ? kMax : value < kMin ? kMin : value);
}

}  // namespace quillmere
