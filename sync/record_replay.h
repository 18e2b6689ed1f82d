// A word's record made again from all its answers, from every computer, in the order they were
// given, by the same rules that changed it as each was given: a word reviewed on two computers
// while both were offline is scheduled from both reviews.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "history/study_history.h"
#include "practice/practice_engine.h"
#include "practice/word_progress.h"

namespace quillmere {

// Nothing when no answer makes a record (only copies of free copy-typing, say).
std::optional<WordProgress> replayRecord(const std::string& word,
                                         const std::vector<Answer>& answers,
                                         const ScheduleRules& rules);

}  // namespace quillmere
