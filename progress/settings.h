// The learner's choices, kept in the progress file.
#pragma once

#include <cstdint>
#include <string>

namespace quillmere {

inline constexpr std::int32_t kMinDailyGoal = 1;
inline constexpr std::int32_t kMaxDailyGoal = 1000;
// Longer texts are no choice of ours: they are refused, and shown cut to this length.
inline constexpr std::size_t kMaxSettingBytes = 64;

struct Settings {
    std::string mode = "spelling";
    std::string accent = "en-US";
    std::string lastBook = "cet6";
    bool sound = true;
    bool alwaysOnTop = false;
    // Say each word as it appears: "auto" (in dictation, not in spelling), "on" or "off".
    std::string speakNew = "auto";
    // Answers a day the learner aims for.
    std::int32_t dailyGoal = 30;

    bool operator==(const Settings&) const = default;
};

}  // namespace quillmere
