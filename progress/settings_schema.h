// The rules of the learner's settings, declared once: the progress file reads and writes these
// members, settings.set takes and checks them, and the page reads them (kinds, defaults, choices,
// ranges and the texts refusing a value) instead of keeping its own copy. A new setting is a
// member of Settings and a row here.
#pragma once

#include <array>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "progress/field.h"
#include "progress/settings.h"

namespace quillmere {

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
inline constexpr std::array<std::string_view, 2> kPhonetics = {"always", "answered"};
// The voices the words are said in (speech/flite_speech.cpp), all American English but awb's
// Scottish.
inline constexpr std::array<std::string_view, 4> kVoiceIds = {"rms", "slt", "awb", "kal16"};

struct SettingRule {
    std::string_view key;
    FieldMember<Settings> member;
    // A text setting: the values it may take.
    std::span<const std::string_view> choices = {};
    // A number: its inclusive range.
    double low = 0;
    double high = 0;
    // What the learner reads when a number they typed is refused.
    std::string_view refusal = {};
    // settings.set takes it; the last book follows the book opened.
    bool learnerSets = true;
};

// In byte order of their keys: the order the progress file has always been written in.
inline constexpr SettingRule kSettingsFields[] = {
    // Kept as files of before have it; the voice took its place.
    {"accent", &Settings::accent, kAccents, 0, 0, {}, false},
    {"alwaysOnTop", &Settings::alwaysOnTop},
    {"background", &Settings::background, kBackgrounds},
    {"backupRecordings", &Settings::backupRecordings},
    // Words a chapter of a book holds; 0: the book is not cut into chapters.
    {"chapterSize",
     &Settings::chapterSize,
     {},
     0,
     1000,
     "每章词数请填写 0 到 1000 之间的整数（0 表示不分章）"},
    {"dailyGoal", &Settings::dailyGoal, {}, 1, 1000, "每日目标请填写 1 到 1000 之间的整数"},
    {"lastBook", &Settings::lastBook, {}, 0, 0, {}, false},
    {"maxInterval", &Settings::maxInterval, {}, 1, 36500, "最长间隔请填写 1 到 36500 之间的天数"},
    {"mode", &Settings::mode, kModes},
    {"newOrder", &Settings::newOrder, kNewOrders},
    {"newPerDay", &Settings::newPerDay, {}, 1, 500, "每天新词请填写 1 到 500 之间的整数"},
    {"phonetic", &Settings::phonetic, kPhonetics},
    // One of the named voices of recordings, checked where it is set ("": any recording).
    {"recordedVoice", &Settings::recordedVoice},
    {"recordingsFirst", &Settings::recordingsFirst},
    // Recall aimed for at a review under the memory model.
    {"retention", &Settings::retention, {}, 0.80, 0.95, "目标记忆率请选 80% 到 95% 之间"},
    {"scheduler", &Settings::scheduler, kSchedulers},
    {"sound", &Settings::sound},
    {"speakNew", &Settings::speakNew, kSpeakNew},
    {"speechRate", &Settings::speechRate, {}, 0.8, 1.2, "语速请选 0.8 到 1.2 倍之间"},
    {"voice", &Settings::voice, kVoiceIds},
};

constexpr const SettingRule& settingRule(std::string_view key) {
    for (const SettingRule& rule : kSettingsFields) {
        if (rule.key == key) return rule;
    }
    throw std::logic_error("no such setting");
}

// Whether a value keeps its setting's rule: among the choices, within the range.
inline bool keepsRule(const SettingRule& rule, const Settings& s) {
    return std::visit(
        [&](auto member) {
            using Value = std::remove_cvref_t<decltype(s.*member)>;
            if constexpr (std::is_same_v<Value, std::string>) {
                if (rule.choices.empty()) return true;
                for (std::string_view c : rule.choices) {
                    if (s.*member == c) return true;
                }
                return false;
            } else if constexpr (std::is_same_v<Value, bool>) {
                return true;
            } else {
                if (!(rule.low < rule.high)) return true;
                const double v = static_cast<double>(s.*member);
                return v >= rule.low && v <= rule.high;  // false for NaN
            }
        },
        rule.member);
}

// The settings with every value outside its rule put back to its default: a file or a backup
// may have been edited by hand, and the page takes what it is given.
inline Settings withinRules(Settings s) {
    const Settings defaults;
    for (const SettingRule& rule : kSettingsFields) {
        if (keepsRule(rule, s)) continue;
        std::visit([&](auto member) { s.*member = defaults.*member; }, rule.member);
    }
    return s;
}

}  // namespace quillmere
