// The learner's choices, kept in the progress file; their rules are in settings_schema.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillmere {

// How much longer a word is said at the learner's speed (and slower again when asked twice).
inline double speechStretch(double speechRate, bool slow) {
    return (slow ? 1.4 : 1.0) / speechRate;
}

// Each member's default is the one here.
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
    // A word's phonetic: shown with it, or, when its spelling is hidden, once it is answered
    // (the IPA nearly spells a word recalled from its meaning).
    std::string phonetic = "always";
    std::int32_t chapterSize = 50;
    // Behind the window's frame: the gold pattern, or the plain dark ground.
    std::string background = "pattern";
    std::string scheduler = "fsrs";
    // The voice that says the words. A file from before has only `accent`: every voice there
    // is speaks American English (en-GB never had a British one), so both map to the default.
    std::string voice = "rms";
    double speechRate = 1.0;
    // A word with a recording of its own is heard in it, not in the voice; from the named
    // voice of recordings chosen first ("": any).
    bool recordingsFirst = true;
    std::string recordedVoice = {};
    // A backup carries the recordings (they can be large).
    bool backupRecordings = true;
    double retention = 0.90;
    std::int32_t maxInterval = 36500;

    bool operator==(const Settings&) const = default;
};

}  // namespace quillmere
