#include <algorithm>

#include "app/commands.h"
#include "host/json_read.h"
#include "practice/judge.h"

namespace quillmere {
namespace {

// Records follow the engine into the store after every change.
void syncRecords(WordService& s) {
    s.store.mergeRecords(s.engine.recordsView());
}

void saveAndAnnounce(const CommandContext& ctx) {
    WordService& s = ctx.service;
    s.progressFile.saveAndNotify([&] {
        ctx.bridge.Emit("progress.saved", {{"at", s.store.lastSavedAt}});
    });
}

}  // namespace

Json wordNext(const CommandContext& ctx, const Json& args) {
    const WordService& s = ctx.service;
    const std::string mode = nimbra::ArgString(args, "mode", "spelling");
    const std::string id = s.engine.pickNext(s.pool);
    if (id.empty()) return {{"id", ""}};
    const WordProgress* record = s.engine.find(id);
    const int slot = record ? record->slot : static_cast<int>(s.pool.size());
    const auto first = std::find(s.pool.begin(), s.pool.end(), id);
    const std::size_t index = first == s.pool.end() ? 0 : first - s.pool.begin();
    const WordEntry& entry = s.activeBook.entries.at(index);
    return {{"id", id},
            {"spelling", entry.spelling},
            {"pos", entry.pos},
            {"meaning", entry.meaning},
            {"phrases", entry.phrases},
            {"length", entry.spelling.size()},
            {"slot", slot},
            {"motif", slot % 3},
            {"mode", mode}};
}

Json wordGrade(const CommandContext& ctx, const Json& args) {
    WordService& s = ctx.service;
    const std::string id = nimbra::ArgString(args, "id", "");
    const Json judged = judgeAnswer(args, id);
    const int q = judged.value("q", 1);
    const double accuracy = judged.value("accuracy", 0.0);
    const int slot = nimbra::ArgInt(args, "slot", 0);

    s.engine.grade(id, q, accuracy, slot);
    const WordProgress record = *s.engine.find(id);
    syncRecords(s);
    s.updateBookSummary();
    saveAndAnnounce(ctx);

    return {{"correct", judged.value("correct", false)},
            {"q", q},
            {"mastery", record.mastery},
            {"slot", slot},
            {"motif", slot % 3},
            {"nextDue", record.nextDue},
            {"mastered", s.engine.masteredCount()},
            {"total", s.total()},
            {"combo", nimbra::ArgInt(args, "combo", 0)}};  // read last, as the page expects
}

Json wordKnown(const CommandContext& ctx, const Json& args) {
    WordService& s = ctx.service;
    const std::string id = nimbra::ArgString(args, "id", "");
    const int slot = nimbra::ArgInt(args, "slot", 0);
    if (!id.empty()) {
        s.engine.markKnown(id, slot);
        syncRecords(s);
        s.updateBookSummary();
        saveAndAnnounce(ctx);
    }
    return {{"ok", true}, {"mastered", s.engine.masteredCount()}, {"total", s.total()}};
}

Json wordSkip(const CommandContext& ctx, const Json& args) {
    WordService& s = ctx.service;
    const std::string id = nimbra::ArgString(args, "id", "");
    const int slot = nimbra::ArgInt(args, "slot", 0);
    s.engine.grade(id, 1, 0.0, slot);  // a skip is a failed answer; saved with the next save
    syncRecords(s);
    return {{"ok", true}};
}

Json statsGet(const CommandContext& ctx, const Json&) {
    const WordService& s = ctx.service;
    return {{"today", 0},         {"accuracy", 0.0},
            {"combo", 0},         {"mastered", s.engine.masteredCount()},
            {"total", s.total()}, {"wpm", 0}};
}

}  // namespace quillmere
