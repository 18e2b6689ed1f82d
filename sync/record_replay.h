// A word's record made again from all its answers, from every computer, in the order they were
// given, by the same rules that changed it as each was given: a word reviewed on two computers
// while both were offline is scheduled from both reviews.
#pragma once

#include <functional>
#include <optional>
#include <set>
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

// The record each of `words` gets from its answers in `history`, told to `each` (nothing:
// none, all its answers taken back). Many words are read in one pass over the history, a few
// one by one.
void replayWords(StudyHistory& history, const std::set<std::string>& words,
                 const ScheduleRules& rules,
                 const std::function<void(const std::string&, std::optional<WordProgress>)>& each);

}  // namespace quillmere
