// The summaries the statistics and the error book read, by word and by day, kept with each
// answer: what they hold and how they are made.
#pragma once

#include <sqlite3.h>

#include <vector>

namespace quillmere {

// A word's last three answers (latest first) decide whether it is weak: it is when one of them
// was not clean, unless the last two were.
bool isWeak(const std::vector<bool>& lastThreeClean);

// The summaries of a history that had none, from all its answers, in the open transaction:
// SQLITE_OK or the failing code.
int summarizeAllAnswers(sqlite3* db);

// Kept with an answer: the word's last three answers (the answer itself among them, whatever
// its time), then its word's row (?1 word, ?2 first, ?3 last, ?4 weak, ?5 wrong keys, ?6 wrong
// answers) and its day's (?1 midnight, ?2 clean, ?3 ms).
extern const char* const kLastThree;
extern const char* const kWordSummary;
extern const char* const kDaySummary;

// Taking an answer back: the word's last answer given here (?1 word, ?2 this installation;
// id, at), then its deletion (?1 id),
// its day without it (?1 midnight, ?2 clean, ?3 ms), an emptied day dropped (?1), and the
// word's row made again from the answers left (?1 word, ?2 weak), none left: no row.
extern const char* const kLastOfWord;
extern const char* const kDeleteAnswer;
extern const char* const kDayWithout;
extern const char* const kDropEmptyDay;
extern const char* const kDropWordSummary;
extern const char* const kWordSummaryOfWord;

}  // namespace quillmere
