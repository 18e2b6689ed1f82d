/*
 * Rebuilds a word's progress by feeding its stored answers, in the order given, to a practice
 * engine that starts with no records. Each answer is first turned into the engine's input, and the
 * engine's clock is moved to that answer's time. Every word gets an engine of its own, so nothing
 * carries over from one to the next.
 */
#include "sync/record_replay.h"

#include <algorithm>

namespace quillmere {
namespace {

AnswerKind kindOf(const Answer& a) {
    if (a.action == "copy") return AnswerKind::Copy;
    if (a.action == "known") return AnswerKind::Known;
    if (a.action == "skip") return AnswerKind::Skip;
    return AnswerKind::Recall;  // "recall", and "grade" from before
}

// An answer from before accuracy was kept: from its misses, as the judge counts them.
double accuracyOf(const Answer& a) {
    if (a.accuracy >= 0.0) return a.accuracy;
    // Characters are counted, not bytes: UTF-8 continuation bytes (10xxxxxx) are left out, so
    // "café", five bytes, counts 4. The floor of 1 gives an empty word without misses 1.0 rather
    // than 0.0.
    const long letters = std::max<long>(1, std::count_if(a.word.begin(), a.word.end(), [](char c) {
                                            return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
                                        }));
    const long misses = static_cast<long>(a.wrongKeys) + a.hints;
    // Four letters with one wrong key and one hint give 1 - 2/4 = 0.5; four misses or more give 0,
    // never less.
    return misses >= letters ? 0.0 : 1.0 - static_cast<double>(misses) / letters;
}

}  // namespace

std::optional<WordProgress> replayRecord(const std::string& word,
                                         const std::vector<Answer>& answers,
                                         const ScheduleRules& rules) {
    WordRecords records;
    std::int64_t now = 0;
    PracticeEngine engine(records, [&now] { return now; });
    engine.setRules(rules);
    for (const Answer& a : answers) {
        // Free copy-typing keeps no record.
        if (a.mode == "copy") continue;
        TypedAnswer typed;
        typed.kind = kindOf(a);
        if (a.rating >= 1 && a.rating <= 4) typed.rating = static_cast<fsrs::Rating>(a.rating);
        typed.clean = a.clean;
        typed.accuracy = accuracyOf(a);
        // Set before answer(), because the engine reads this variable as its clock through the
        // lambda above.
        now = a.at;
        engine.answer(word, typed, a.slot, a.claim);
    }
    const auto it = records.find(word);
    if (it == records.end()) return std::nullopt;
    return it->second;
}

void replayWords(StudyHistory& history, const std::set<std::string>& words,
                 const ScheduleRules& rules,
                 const std::function<void(const std::string&, std::optional<WordProgress>)>& each) {
    // Past this many, one walk of the whole history costs less than a query each.
    constexpr std::size_t kOnePassFrom = 500;
    if (words.size() <= kOnePassFrom) {
        for (const std::string& word : words)
            each(word, replayRecord(word, history.answersOf(word), rules));
        return;
    }
    std::set<std::string> told;
    history.eachWordsAnswers(words,
                             [&](const std::string& word, const std::vector<Answer>& answers) {
                                 told.insert(word);
                                 each(word, replayRecord(word, answers, rules));
                             });
    // Words the walk did not report still get their one call, so the caller hears of every word on
    // either path.
    for (const std::string& word : words) {
        if (!told.count(word)) each(word, std::nullopt);
    }
}

}  // namespace quillmere
