/*
 * Sorts one card's outcome by testing cases in a fixed order: known, unfinished, copied, then
 * recalled. The first match decides the kind, so a known word returns before any counts are read.
 * An unrated result keeps its rating empty, while a recall is rated from its misses.
 */
#include "practice/answer.h"

namespace quillmere {

TypedAnswer judgeAnswer(const AnswerFacts& f) {
    TypedAnswer a;
    a.learning = f.learning;
    const bool shown = f.shown == Presentation::Copy;
    if (f.known) {
        a.kind = AnswerKind::Known;
        a.rating = fsrs::Rating::Easy;
        a.clean = true;
        return a;
    }
    if (!f.finished) {
        a.kind = AnswerKind::Skip;
        if (!shown) a.rating = fsrs::Rating::Again;
        return a;
    }
    // Negative counts are read as zero, so they cannot cancel real misses.
    const long misses = static_cast<long>(f.wrongKeys > 0 ? f.wrongKeys : 0) +
                        static_cast<long>(f.hints > 0 ? f.hints : 0);
    a.clean = misses == 0 && f.right;
    // At least one letter, so the division below never has a zero divisor.
    const double letters = f.letters > 0 ? f.letters : 1;
    // Two misses on a five-letter word give 1 - 2/5 = 0.6; five or more give 0, never a negative
    // value.
    a.accuracy = !f.right || misses >= letters ? 0.0 : 1.0 - static_cast<double>(misses) / letters;
    if (shown) {
        a.kind = AnswerKind::Copy;
        return a;
    }
    a.kind = AnswerKind::Recall;
    // One hint on a two-letter word is already half (2 >= 2) and rates Again, not Hard; on three
    // letters it is not (2 < 3).
    const bool mostGiven = f.hints > 0 && 2L * f.hints >= f.letters;
    if (!f.right) {
        a.rating = fsrs::Rating::Again;
    } else if (misses == 0) {
        a.rating = fsrs::Rating::Good;
    } else if (misses == 1 && !mostGiven) {
        a.rating = f.learning ? fsrs::Rating::Again : fsrs::Rating::Hard;
    } else {
        a.rating = fsrs::Rating::Again;
    }
    return a;
}

Presentation presentationFor(PracticeMode mode, bool met) {
    if (mode == PracticeMode::FreeCopy) return Presentation::Copy;
    if (mode == PracticeMode::Spelling && !met) return Presentation::Copy;
    return Presentation::Recall;
}

int easeQualityOf(fsrs::Rating rating) {
    switch (rating) {
        case fsrs::Rating::Easy:
            return 5;
        case fsrs::Rating::Good:
            return 4;
        case fsrs::Rating::Hard:
            return 3;
        case fsrs::Rating::Again:
            break;
    }
    return 2;
}

std::string_view actionName(AnswerKind kind) {
    switch (kind) {
        case AnswerKind::Copy:
            return "copy";
        case AnswerKind::Known:
            return "known";
        case AnswerKind::Skip:
            return "skip";
        case AnswerKind::Recall:
            break;
    }
    return "recall";
}

}  // namespace quillmere
