#include <array>
#include <stdexcept>
#include <type_traits>

#include "app/backups.h"
#include "app/commands.h"
#include "base/json_read.h"

namespace quillmere {
namespace {

template <std::size_t N>
std::string oneOf(const Json& args, const char* key, const std::array<std::string_view, N>& known,
                  const std::string& current) {
    std::string text = nimbra::ArgString(args, key, current);
    if (text.size() > kMaxSettingBytes || !isOneOf(text, known)) {
        std::string names;
        for (std::string_view k : known) names += (names.empty() ? "" : "、") + std::string(k);
        throw nimbra::ArgumentError(
            key, "应为 " + names + " 之一，而不是“" + text.substr(0, kMaxSettingBytes) + "”");
    }
    return text;
}

// A number the learner typed or chose, within [low, high] (and whole for an integer setting);
// out of range it is refused with `reason`, which is theirs to read without the argument's name.
template <typename T>
void setWithin(const Json& args, const char* key, T low, T high, const std::string& reason,
               T& out) {
    const auto it = args.find(key);
    if (it == args.end()) return;
    const bool shape = std::is_integral_v<T> ? it->is_number_integer() : it->is_number();
    if (!shape) throw nimbra::Refusal(reason);
    if constexpr (std::is_integral_v<T>) {
        const std::int64_t v = it->get<std::int64_t>();
        if (v < low || v > high) throw nimbra::Refusal(reason);
        out = static_cast<T>(v);
    } else {
        const double v = it->get<double>();
        if (!(v >= low && v <= high)) throw nimbra::Refusal(reason);
        out = v;
    }
}

}  // namespace

Json settingsSet(const CommandContext& ctx, const Json& args) {
    WordService& s = ctx.service;
    // Every member is checked before any is applied: all of them or none.
    Settings next = s.records().settings();
    if (args.is_object()) {
        next.mode = oneOf(args, "mode", kModes, next.mode);
        next.accent = oneOf(args, "accent", kAccents, next.accent);
        next.speakNew = oneOf(args, "speakNew", kSpeakNew, next.speakNew);
        next.background = oneOf(args, "background", kBackgrounds, next.background);
        next.sound = nimbra::ArgBool(args, "sound", next.sound);
        next.alwaysOnTop = nimbra::ArgBool(args, "alwaysOnTop", next.alwaysOnTop);
        setWithin(args, "dailyGoal", kMinDailyGoal, kMaxDailyGoal,
                  "每日目标请填写 " + std::to_string(kMinDailyGoal) + " 到 " +
                      std::to_string(kMaxDailyGoal) + " 之间的整数",
                  next.dailyGoal);
        setWithin(args, "newPerDay", kMinNewPerDay, kMaxNewPerDay,
                  "每天新词请填写 " + std::to_string(kMinNewPerDay) + " 到 " +
                      std::to_string(kMaxNewPerDay) + " 之间的整数",
                  next.newPerDay);
        next.newOrder = oneOf(args, "newOrder", kNewOrders, next.newOrder);
        setWithin(args, "chapterSize", kMinChapterSize, kMaxChapterSize,
                  "每章词数请填写 " + std::to_string(kMinChapterSize) + " 到 " +
                      std::to_string(kMaxChapterSize) + " 之间的整数（0 表示不分章）",
                  next.chapterSize);
        next.scheduler = oneOf(args, "scheduler", kSchedulers, next.scheduler);
        next.voice = oneOf(args, "voice", kVoiceIds, next.voice);
        setWithin(args, "speechRate", kMinSpeechRate, kMaxSpeechRate, "语速请选 0.8 到 1.2 倍之间",
                  next.speechRate);
        setWithin(args, "retention", kMinRetention, kMaxRetention, "目标记忆率请选 80% 到 95% 之间",
                  next.retention);
        setWithin(args, "maxInterval", kMinMaxInterval, kMaxMaxInterval,
                  "最长间隔请填写 " + std::to_string(kMinMaxInterval) + " 到 " +
                      std::to_string(kMaxMaxInterval) + " 之间的天数",
                  next.maxInterval);
    }
    const SaveOutcome save = s.records().setSettings(next);
    Json answer = settingsToJson(s.records().settings());
    noteSave(answer, save);
    return answer;
}

Json progressSave(const CommandContext& ctx, const Json&) {
    WordService& s = ctx.service;
    const SaveOutcome save = s.records().save();
    Json answer = {{"ok", save.saved},
                   {"path", s.records().progressPath().string()},
                   {"at", s.records().lastSavedAt()}};
    if (!save.saved) answer["error"] = save.error;
    return answer;
}

Json progressReset(const CommandContext& ctx, const Json&) {
    WordService& s = ctx.service;
    // The history is not reset: today's answers stay what the statistics say.
    Json answer = {{"ok", true}, {"today", s.records().wordsToday()}};
    const SaveOutcome save = s.session().reset();
    noteCounts(answer, s);
    noteSave(answer, save);
    return answer;
}

Json progressExport(const CommandContext& ctx, const Json& args) {
    WordService& s = ctx.service;
    nimbra::CommandRegistry& bridge = ctx.bridge;
    return learnerRefusals([&]() -> Json {
        const std::filesystem::path target = requiredPath(args);
        if (s.backups().busy()) throw std::invalid_argument("正在导出另一份备份，请等它完成");
        // Taken now, written on the backup thread: the answer says it has begun, the outcome
        // comes as an event.
        BackupSnapshot snapshot = takeBackupSnapshot(s.records(), s.library());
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
                                              {"lists", out.lists}});
        };
        if (!s.backups().start(std::move(snapshot), target, done))
            throw std::invalid_argument("正在导出另一份备份，请等它完成");
        return {{"ok", true}, {"started", true}};
    });
}

Json progressRestore(const CommandContext& ctx, const Json& args) {
    if (ctx.service.backups().busy()) throw nimbra::Refusal("正在导出备份，请等它完成再恢复");
    WordService& s = ctx.service;
    return learnerRefusals([&]() -> Json {
        const BackupOutcome out =
            restoreProgress(s.records(), s.session(), s.library(), requiredPath(args));
        const BookInfo* book = s.session().findBook(s.session().active().id);
        Json answer = {{"ok", true},
                       {"words", out.words},
                       {"history", out.history},
                       {"keptAs", out.keptAs},
                       {"lists", out.lists},
                       {"book", s.session().active().id},
                       {"bookName", book ? book->name : ""},
                       {"today", s.records().wordsToday()},
                       {"settings", settingsToJson(s.records().settings())}};
        noteCounts(answer, s);
        return answer;
    });
}

Json bookExport(const CommandContext& ctx, const Json& args) {
    WordService& s = ctx.service;
    return learnerRefusals([&]() -> Json {
        const ActiveBook& book = s.session().active();
        if (book.entries.empty()) throw std::invalid_argument("没有打开的词库可以导出");
        const BookInfo* info = s.session().findBook(book.id);
        writeExport(s.records(), requiredPath(args), info ? info->name : book.id, book.entries);
        return {{"ok", true}, {"words", book.entries.size()}};
    });
}

Json progressExportErrors(const CommandContext& ctx, const Json& args) {
    return learnerRefusals([&]() -> Json {
        return {{"ok", true},
                {"words", exportErrorWords(ctx.service.records(), ctx.service.session(),
                                           ctx.service.library(), requiredPath(args))}};
    });
}

}  // namespace quillmere
