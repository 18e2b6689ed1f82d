// The progress file's fields, defined once: the reader, the writer and the settings the page
// sees all walk these tables. Adding a field is one line here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "practice/word_progress.h"
#include "progress/progress_store.h"
#include "progress/settings.h"

namespace quillmere {

// The file format this build writes. A file of a newer version is left as it is: its fields
// may mean what this build cannot know.
inline constexpr std::int32_t kProgressVersion = 1;

template <typename T>
using FieldMember = std::variant<std::int32_t T::*, double T::*, std::string T::*, bool T::*>;

template <typename T>
struct Field {
    std::string_view key;
    FieldMember<T> member;
};

// In byte order of their keys: the order the file has always been written in.
// Readers of every version pass over keys they do not know in a record, so keys may be added.
inline constexpr Field<WordProgress> kRecordFields[] = {
    {"accuracy", &WordProgress::accuracy}, {"book", &WordProgress::book},
    {"chapter", &WordProgress::chapter},   {"difficulty", &WordProgress::difficulty},
    {"ease", &WordProgress::ease},         {"interval", &WordProgress::interval},
    {"lapses", &WordProgress::lapses},     {"lastReview", &WordProgress::lastReview},
    {"learning", &WordProgress::learning}, {"mastery", &WordProgress::mastery},
    {"nextDue", &WordProgress::nextDue},   {"reps", &WordProgress::reps},
    {"slot", &WordProgress::slot},         {"stability", &WordProgress::stability},
};

inline constexpr Field<Settings> kSettingsFields[] = {
    {"accent", &Settings::accent},
    {"alwaysOnTop", &Settings::alwaysOnTop},
    {"background", &Settings::background},
    {"chapterSize", &Settings::chapterSize},
    {"dailyGoal", &Settings::dailyGoal},
    {"lastBook", &Settings::lastBook},
    {"maxInterval", &Settings::maxInterval},
    {"mode", &Settings::mode},
    {"newOrder", &Settings::newOrder},
    {"newPerDay", &Settings::newPerDay},
    {"retention", &Settings::retention},
    {"scheduler", &Settings::scheduler},
    {"sound", &Settings::sound},
    {"speakNew", &Settings::speakNew},
    {"speechRate", &Settings::speechRate},
    {"voice", &Settings::voice},
};

inline constexpr Field<Relearn> kRelearnFields[] = {
    {"wait", &Relearn::wait},
    {"word", &Relearn::word},
};

template <typename T, std::size_t N>
const Field<T>* findField(const Field<T> (&table)[N], std::string_view key) {
    for (const Field<T>& f : table) {
        if (f.key == key) return &f;
    }
    return nullptr;
}

}  // namespace quillmere
