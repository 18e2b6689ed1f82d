/*
 * Answers the commands that change settings and that save, reset, export or restore progress. Each
 * works on the shared WordService and returns JSON, with the counts or the save's outcome added
 * where they may have changed. Commands that take a path do their work inside learnerRefusals(). A
 * progress export is only started here and reports its end as an event, while a restore finishes
 * before it answers and holds the sync off meanwhile.
 */
#include <algorithm>
#include <stdexcept>
#include <type_traits>
#include <variant>

#include "app/backups.h"
#include "app/commands.h"
#include "progress/settings_schema.h"

namespace quillmere {
Json settingsSet(const CommandContext& ctx, const Args& args) {
    WordService& s = ctx.service;
    // Every member was checked at the door by its rule: all of them are applied, or none.
    Settings next = s.records().settings();
    // Works on the copy `next`: nothing is stored until setSettings(), so a refusal below leaves
    // the old settings whole. A key that was not sent keeps its value, and one the learner may not
    // set is passed over without an error.
    for (const SettingRule& rule : kSettingsFields) {
        if (!rule.learnerSets || !args.has(rule.key)) continue;
        // The type of the field picks how the argument is read. A field of a fifth type would
        // compile and silently copy nothing, so it needs its own branch here.
        std::visit(
            [&](auto member) {
                using Value = std::remove_cvref_t<decltype(next.*member)>;
                if constexpr (std::is_same_v<Value, std::string>)
                    next.*member = args.text(rule.key);
                if constexpr (std::is_same_v<Value, bool>) next.*member = args.boolean(rule.key);
                if constexpr (std::is_same_v<Value, double>) next.*member = args.number(rule.key);
                if constexpr (std::is_same_v<Value, std::int32_t>)
                    next.*member = static_cast<std::int32_t>(args.integer(rule.key));
            },
            rule.member);
    }
    // Checked only when the voice changes: a saved voice whose recordings are gone must not block
    // a change to some other setting. An empty name passes unchecked.
    if (!next.recordedVoice.empty() && next.recordedVoice != s.records().settings().recordedVoice) {
        const auto voices = s.recordings().voices();
        if (std::none_of(voices.begin(), voices.end(),
                         [&](const auto& v) { return v.first == next.recordedVoice; }))
            throw nimbra::Refusal("没有这个录音：" + next.recordedVoice.substr(0, 96));
    }
    // Stored before noteAnswer(), so the sync is given the schedule rules of the new settings.
    const SaveOutcome save = s.records().setSettings(next);
    s.sync().noteAnswer(s.records().scheduleRules());
    Json answer = settingsToJson(s.records().settings());
    noteSave(answer, save);
    return answer;
}

Json progressSave(const CommandContext& ctx, const Args&) {
    WordService& s = ctx.service;
    // Saved before the answer is built, so "at" is read after this save.
    const SaveOutcome save = s.records().save();
    Json answer = {{"path", s.records().progressPath().string()},
                   {"at", s.records().lastSavedAt()}};
    noteSave(answer, save);
    return answer;
}

Json progressReset(const CommandContext& ctx, const Args&) {
    WordService& s = ctx.service;
    // The history is not reset: today's answers stay what the statistics say.
    Json answer = Json::object();
    // Goes through the session, not straight to the records, because the session must also drop
    // its mastered count, undo and list counts. noteCounts() comes after, to report the cleared
    // state.
    const SaveOutcome save = s.session().reset();
    noteCounts(answer, s);
    noteSave(answer, save);
    return answer;
}

Json progressExport(const CommandContext& ctx, const Args& args) {
    WordService& s = ctx.service;
    nimbra::CommandRegistry& bridge = ctx.bridge;
    return learnerRefusals([&]() -> Json {
        const std::filesystem::path target = requiredPath(args);
        // Spares taking a snapshot that could not be used. The check at start() still decides, as
        // it can refuse even after this one passed.
        if (s.backups().busy()) throw std::invalid_argument("正在导出另一份备份，请等它完成");
        // Taken now, written on the backup thread: the answer says it has begun, the outcome
        // comes as an event.
        // The recordings only when the learner wants them in: they can be large.
        BackupSnapshot snapshot =
            takeBackupSnapshot(s.records(), s.library(),
                               s.records().settings().backupRecordings ? &s.recordings() : nullptr);
        // Runs after this command has returned, so it holds its own copy of the path. The bridge
        // is held by reference and must outlive the backup.
        const auto done = [&bridge, target](const BackupOutcome& out, const std::string& error) {
            if (!error.empty()) {
                bridge.Emit("progress.exported",
                            {{"ok", false}, {"path", target.string()}, {"error", error}});
                return;
            }
            bridge.Emit("progress.exported", {{"ok", true},
                                              {"path", target.string()},
                                              {"words", out.words},
                                              {"history", out.history},
                                              {"lists", out.lists},
                                              {"recordings", out.recordings}});
        };
        if (!s.backups().start(std::move(snapshot), target, done))
            throw std::invalid_argument("正在导出另一份备份，请等它完成");
        return {{"started", true}};
    });
}

Json progressRestore(const CommandContext& ctx, const Args& args) {
    // Refused before anything is replaced, so an export under way does not meet half-restored
    // data.
    if (ctx.service.backups().busy()) throw nimbra::Refusal("正在导出备份，请等它完成再恢复");
    WordService& s = ctx.service;
    // A sync writes into the history that a restore replaces: none runs meanwhile.
    const SyncWorker::Hold held(s.sync());
    return learnerRefusals([&]() -> Json {
        BackupOutcome out =
            restoreProgress(s.records(), s.session(), s.library(), requiredPath(args));
        // The other computers' answers the restored history lacks are read again.
        s.sync().forgetSeen();
        // Comes after restoreProgress(), whose outcome it completes with the number of recordings.
        out.recordings = restoreRecordings(s.recordings(), requiredPath(args));
        // Looked up after the restore, which may have opened another book. If it is not found, the
        // answer has its id and an empty name.
        const BookInfo* book = s.session().findBook(s.session().active().id);
        Json answer = {{"words", out.words},
                       {"history", out.history},
                       {"keptAs", out.keptAs},
                       {"lists", out.lists},
                       {"recordings", out.recordings},
                       {"book", s.session().active().id},
                       {"bookName", book ? book->name : ""},
                       {"settings", settingsToJson(s.records().settings())}};
        noteCounts(answer, s);
        return answer;
    });
}

// An open book with no entries is refused before the path is looked at. The file gets the book's
// name, or its id when the book is no longer found.
Json bookExport(const CommandContext& ctx, const Args& args) {
    WordService& s = ctx.service;
    return learnerRefusals([&]() -> Json {
        const ActiveBook& book = s.session().active();
        if (book.entries.empty()) throw std::invalid_argument("没有打开的词库可以导出");
        const BookInfo* info = s.session().findBook(book.id);
        writeExport(s.records(), requiredPath(args), info ? info->name : book.id, book.entries);
        return {{"words", book.entries.size()}};
    });
}

// Does not ask for an open book, unlike bookExport(). The export is done before the answer, which
// carries the number exportErrorWords() returns.
Json progressExportErrors(const CommandContext& ctx, const Args& args) {
    return learnerRefusals([&]() -> Json {
        return {{"words", exportErrorWords(ctx.service.records(), ctx.service.session(),
                                           ctx.service.library(), requiredPath(args))}};
    });
}

}  // namespace quillmere
