// What the application's operations come to, as the commands report them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "practice/word_progress.h"

namespace quillmere {

// What a save after a change came to.
struct SaveOutcome {
    bool saved = false;
    std::string error;  // why not, when not saved
};

// How a typed answer went, for the study history.
struct Attempt {
    int wrongKeys = 0;
    int hints = 0;
    double elapsedMs = 0.0;
};

struct AnswerOutcome {
    WordProgress record;
    std::int64_t at = 0;  // when it was recorded, seconds since the epoch
    bool clean = false;   // by isCleanAnswer; a known word is clean, a skip is not
    SaveOutcome save;
};

// What to do when an imported list has the name of one of the learner's lists.
enum class OnConflict { Ask, Replace, KeepBoth };

struct ImportOutcome {
    bool conflict = false;  // a list of that name exists, and the learner was not asked yet
    std::string id;
    std::string name;
    std::uint64_t total = 0;
};

struct BackupOutcome {
    std::size_t words = 0;       // records in the backup
    bool history = false;        // the study history went with them
    std::string keptAs;          // the copy of words.json kept before a restore
    std::size_t lists = 0;       // the learner's own lists that went with them
    std::size_t recordings = 0;  // the learner's recordings that went with them
};

}  // namespace quillmere
