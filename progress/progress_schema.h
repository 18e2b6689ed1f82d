// The progress file's fields, defined once: the reader, the writer and the settings the page
// sees all walk these tables. Adding a field is one line here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "practice/word_progress.h"
#include "progress/field.h"
#include "progress/progress_store.h"
#include "progress/settings_schema.h"

namespace quillmere {

// The file format this build writes. A file of a newer version is left as it is: its fields
// may mean what this build cannot know.
inline constexpr std::int32_t kProgressVersion = 1;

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

inline constexpr Field<Relearn> kRelearnFields[] = {
    {"wait", &Relearn::wait},
    {"word", &Relearn::word},
};

// A row of a table of fields (Field, SettingRule: any with a `key`) by its key.
template <typename Row, std::size_t N>
const Row* findField(const Row (&table)[N], std::string_view key) {
    for (const Row& f : table) {
        if (f.key == key) return &f;
    }
    return nullptr;
}

}  // namespace quillmere
