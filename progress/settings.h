// The learner's choices, kept in the progress file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillmere {

inline constexpr std::int32_t kMinDailyGoal = 1;
inline constexpr std::int32_t kMaxDailyGoal = 1000;
// New words a day, reviews aside.
inline constexpr std::int32_t kMinNewPerDay = 1;
inline constexpr std::int32_t kMaxNewPerDay = 500;
// Words a chapter of a book holds; 0: the book is not cut into chapters.
inline constexpr std::int32_t kMinChapterSize = 0;
inline constexpr std::int32_t kMaxChapterSize = 1000;
// Longer texts are no choice of ours: they are refused, and shown cut to this length.
inline constexpr std::size_t kMaxSettingBytes = 64;

// The values each text setting may take.
// 拼写 (copy a new word, then recall it), 听写 (by ear), 跟写 (copy-typing that the schedule
// never counts).
inline constexpr std::array<std::string_view, 3> kModes = {"spelling", "dictation", "copy"};
inline constexpr std::array<std::string_view, 2> kAccents = {"en-US", "en-GB"};
inline constexpr std::array<std::string_view, 3> kSpeakNew = {"auto", "on", "off"};
inline constexpr std::array<std::string_view, 2> kBackgrounds = {"pattern", "plain"};
// The order a built-in book's new words come in: commonest first (the lists' own order), by
// spelling, or shuffled (the same shuffle each time, so its chapters stay put). A list of
// the learner's own keeps its file's order.
inline constexpr std::array<std::string_view, 3> kNewOrders = {"frequency", "alphabet", "random"};
// Which schedule sets a word's next review: the memory model, or the original ease rule.
inline constexpr std::array<std::string_view, 2> kSchedulers = {"fsrs", "sm2"};
// Recall aimed for at a review under the memory model, and the longest interval in days.
inline constexpr double kMinRetention = 0.80;
inline constexpr double kMaxRetention = 0.95;
// The voices the words are said in (speech/flite_speech.cpp), all American English but awb's
// Scottish, and how fast they speak.
inline constexpr std::array<std::string_view, 4> kVoiceIds = {"rms", "slt", "awb", "kal16"};
inline constexpr double kMinSpeechRate = 0.8;
inline constexpr double kMaxSpeechRate = 1.2;
// How much longer a word is said at the learner's speed (and slower again when asked twice).
inline double speechStretch(double speechRate, bool slow) {
    return (slow ? 1.4 : 1.0) / speechRate;
}
inline constexpr std::int32_t kMinMaxInterval = 1;
inline constexpr std::int32_t kMaxMaxInterval = 36500;

template <std::size_t N>
bool isOneOf(std::string_view text, const std::array<std::string_view, N>& known) {
    for (std::string_view k : known) {
        if (text == k) return true;
    }
    return false;
}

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
    // New words a day: after the reviews, at most this many words never met.
    std::int32_t newPerDay = 20;
    std::string newOrder = "frequency";
    std::int32_t chapterSize = 50;
    // Behind the window's frame: the gold pattern, or the plain dark ground.
    std::string background = "pattern";
    std::string scheduler = "fsrs";
    // The voice that says the words. A file from before has only `accent`: every voice there
    // is speaks American English (en-GB never had a British one), so both map to the default.
    std::string voice = "rms";
    double speechRate = 1.0;
    double retention = 0.90;
    std::int32_t maxInterval = 36500;

    bool operator==(const Settings&) const = default;
};

// The settings with every value outside the rules above put back to its default: a file or a
// backup may have been edited by hand, and the page takes what it is given.
inline Settings withinRules(Settings s) {
    const Settings defaults;
    if (!isOneOf(s.mode, kModes)) s.mode = defaults.mode;
    if (!isOneOf(s.accent, kAccents)) s.accent = defaults.accent;
    if (!isOneOf(s.speakNew, kSpeakNew)) s.speakNew = defaults.speakNew;
    if (!isOneOf(s.background, kBackgrounds)) s.background = defaults.background;
    if (s.dailyGoal < kMinDailyGoal || s.dailyGoal > kMaxDailyGoal)
        s.dailyGoal = defaults.dailyGoal;
    if (s.newPerDay < kMinNewPerDay || s.newPerDay > kMaxNewPerDay)
        s.newPerDay = defaults.newPerDay;
    if (!isOneOf(s.newOrder, kNewOrders)) s.newOrder = defaults.newOrder;
    if (s.chapterSize < kMinChapterSize || s.chapterSize > kMaxChapterSize)
        s.chapterSize = defaults.chapterSize;
    if (!isOneOf(s.scheduler, kSchedulers)) s.scheduler = defaults.scheduler;
    if (!isOneOf(s.voice, kVoiceIds)) s.voice = defaults.voice;
    if (!(s.speechRate >= kMinSpeechRate && s.speechRate <= kMaxSpeechRate))
        s.speechRate = defaults.speechRate;
    if (!(s.retention >= kMinRetention && s.retention <= kMaxRetention))
        s.retention = defaults.retention;
    if (s.maxInterval < kMinMaxInterval || s.maxInterval > kMaxMaxInterval)
        s.maxInterval = defaults.maxInterval;
    return s;
}

}  // namespace quillmere
