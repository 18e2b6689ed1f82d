
#include <algorithm>
#include <cstdint>

#include "app/commands.h"
#include "base/boot_log.h"
#include "base/json_read.h"

namespace quillmere {
namespace {

// A word's place in its book as the page was given it; any integer, kept within 32 bits.
int slotOf(const Args& args) {
    return static_cast<int>(std::clamp<std::int64_t>(args.integer("slot"), INT32_MIN, INT32_MAX));
}

// A word to type, as word.next and word.undo give it.
Json wordJson(WordService& s, const WordEntry& entry, const std::string& mode) {
    const WordProgress* record = s.records().record(entry.spelling);
    // A word never met takes the next slot after the book's words.
    const int slot = record ? record->slot : s.session().total();
    return {{"id", entry.spelling},
            {"spelling", entry.spelling},
            {"pos", entry.pos},
            {"meaning", entry.meaning},
            {"phrases", entry.phrases},
            {"phonetic", entry.phonetic},
            {"example", entry.example},
            {"slot", slot},
            {"mode", mode},
            // Shown to be copied, or hidden to be recalled: the page shows it as told.
            {"show",
             s.session().presentationOf(entry.spelling) == Presentation::Copy ? "copy" : "recall"}};
}

// Nothing left for today: what is due tomorrow, and how many new words more the book has.
Json dayDone(WordService& s) {
    PracticeSession& session = s.session();
    const std::int32_t unmet = session.unmet();
    Json answer = {{"id", ""},
                   {"done", true},
                   {"finished", session.finished()},
                   {"dueTomorrow", session.dueTomorrow()},
                   {"newToday", session.newToday()},
                   {"unmet", unmet},
                   {"more", std::min(kMoreNewWords, unmet)}};
    if (const auto due = session.nextReview()) answer["nextReview"] = *due;
    return answer;
}

}  // namespace

Json wordNext(const CommandContext& ctx, const Args& args) {
    WordService& s = ctx.service;
    const std::string mode = args.text("mode");
    s.takeBackground();
    const WordEntry* entry = s.session().nextWord();
    // Not a failure: the day is done (or the book finished) until its next review.
    if (!entry && s.session().total() > 0) {
        // The done moment: the day's answers go to the learner's other computers now.
        s.requestSync();
        return dayDone(s);
    }
    if (!entry) return {{"id", ""}};
    // The start-up is over when the learner has a word: the boot log says when.
    const bool first = ctx.service.takeFirstWord();
    if (first) nimbra::WriteBootLog("first word served");
    // Said ahead while the page shows the word: this one, then those coming back soon. Not
    // the first of a run: the voice would load while the start-up paints.
    if (!first) {
        std::vector<std::string> ahead = {entry->spelling};
        for (std::string& word : s.session().upcoming(2)) ahead.push_back(std::move(word));
        const Settings& settings = s.records().settings();
        s.speech().ahead(ahead, settings.voice, speechStretch(settings.speechRate, false));
    }
    return wordJson(s, *entry, mode);
}

Json wordGrade(const CommandContext& ctx, const Args& args) {
    const std::string id = args.text("id");
    if (id.empty()) throw nimbra::ArgumentError("id", "不能为空");
    const std::string typed = args.text("typed");
    const auto errors = static_cast<int>(args.integer("errorCount"));
    const auto hints = static_cast<int>(args.integer("hints"));
    const double elapsedMs = args.number("elapsedMs");
    const int slot = slotOf(args);

    const AnswerOutcome outcome =
        ctx.service.session().grade(id, typed, slot, {errors, hints, elapsedMs});
    ctx.service.sync().noteAnswer(ctx.service.records().scheduleRules());
    Json answer = {{"correct", typed == id}, {"clean", outcome.clean}};
    noteCounts(answer, ctx.service);
    noteSave(answer, outcome.save);
    return answer;
}

namespace {

// 认识 and 跳过 take the same arguments; with no word (an empty book) they record nothing.
Json answerWithoutTyping(const CommandContext& ctx, const Args& args,
                         AnswerOutcome (PracticeSession::*answer)(const std::string&, int)) {
    WordService& s = ctx.service;
    const std::string id = args.text("id");
    const int slot = slotOf(args);
    Json result = Json::object();
    if (!id.empty()) {
        noteSave(result, (s.session().*answer)(id, slot).save);
        s.sync().noteAnswer(s.records().scheduleRules());
    }
    noteCounts(result, s);
    return result;
}

}  // namespace

Json wordKnown(const CommandContext& ctx, const Args& args) {
    return answerWithoutTyping(ctx, args, &PracticeSession::markKnown);
}

Json wordSkip(const CommandContext& ctx, const Args& args) {
    return answerWithoutTyping(ctx, args, &PracticeSession::skip);
}

Json wordMoreNew(const CommandContext& ctx, const Args& args) {
    ctx.service.session().allowMoreNew(static_cast<int>(args.integer("count")));
    return {{"allowed", ctx.service.session().newAllowed()}};
}

Json wordUndo(const CommandContext& ctx, const Args& args) {
    WordService& s = ctx.service;
    const std::string mode = args.text("mode");
    const auto undone = s.session().undo();
    if (!undone) throw nimbra::Refusal("没有可以撤销的回答（只能撤销刚才那一个）");
    s.sync().noteAnswer(s.records().scheduleRules());
    Json answer = Json::object();
    // The word is asked again; gone from the book meanwhile, the next word is.
    if (undone->entry) answer["word"] = wordJson(s, *undone->entry, mode);
    noteCounts(answer, s);
    noteSave(answer, undone->save);
    return answer;
}

}  // namespace quillmere
