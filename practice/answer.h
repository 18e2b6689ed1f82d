// What one answer proves, decided once from what happened on the card: a recall rated for the
// memory model, a copy of a word that was on screen, a word the learner says they know, or a
// skip. The schedule, the history and the fit all take this, never the raw counts.
#pragma once

#include <optional>
#include <string_view>

#include "practice/fsrs.h"

namespace quillmere {

enum class AnswerKind { Recall, Copy, Known, Skip };

// How the word was asked: shown to be copied, or hidden to be recalled (from its meaning, or
// by ear in dictation).
enum class Presentation { Copy, Recall };

// What the learner did with the word on the card.
struct AnswerFacts {
    Presentation shown = Presentation::Recall;
    bool finished = true;  // typed to its last letter; false: skipped
    bool right = true;     // what was typed is the word
    bool known = false;    // 认识: the learner says they know it
    int wrongKeys = 0;
    int hints = 0;
    int letters = 0;        // letters in the word
    bool learning = false;  // new, or still in its learning steps: no recall passed yet
};

struct TypedAnswer {
    AnswerKind kind = AnswerKind::Recall;
    // The memory model's rating: for a recall, a known word (Easy) and a skipped recall
    // (Again); nothing for a copy or a skip of a shown word, which prove nothing.
    std::optional<fsrs::Rating> rating;
    bool clean = false;  // typed without a wrong key or a hint (a known word too)
    bool learning = false;
    double accuracy = 0.0;  // letters right at the first try, 0 to 1

    // Forgotten: back into its steps, asked again this session until a recall passes.
    bool again() const { return rating == fsrs::Rating::Again; }
    bool rated() const { return rating.has_value(); }
};

// The rating map, in one place:
//   a clean recall                                   → Good
//   one wrong key or one hint                        → Hard at a review, Again while learning
//   two or more, a hint that gave half the word, not right, or a skipped recall → Again
//   认识                                              → Easy (the learner's own word)
//   anything typed from a shown word                 → a copy, never rated
// Typing speed never gives Easy: how fast a learner types says more about their fingers than
// their memory, and an Easy wrongly given costs weeks before the word is seen again.
TypedAnswer judgeAnswer(const AnswerFacts& facts);

// How a word is asked in each mode: in 拼写 a word never met is shown to be copied first and
// recalled from then on; 听写 always asks by ear; 跟写 (free copy-typing) always shows it.
enum class PracticeMode { Spelling, Dictation, FreeCopy };
Presentation presentationFor(PracticeMode mode, bool met);

// The ease rule's quality (2 to 5) for a rating: it reads a rated answer the way it always did.
int easeQualityOf(fsrs::Rating rating);

// The history's name for each kind ("recall", "copy", "known", "skip").
std::string_view actionName(AnswerKind kind);

}  // namespace quillmere
