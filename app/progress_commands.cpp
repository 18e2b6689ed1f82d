#include <array>
#include <stdexcept>

#include "app/commands.h"

namespace quillmere {
namespace {

constexpr std::array<std::string_view, 2> kModes = {"spelling", "dictation"};
constexpr std::array<std::string_view, 2> kAccents = {"en-US", "en-GB"};
constexpr std::array<std::string_view, 3> kSpeakNew = {"auto", "on", "off"};

template <std::size_t N>
std::string oneOf(const Json& value, const char* key,
                  const std::array<std::string_view, N>& known) {
    std::string text = value.get<std::string>();  // the library's type error for a non-string
    if (text.size() <= kMaxSettingBytes) {
        for (std::string_view k : known) {
            if (text == k) return text;
        }
    }
    throw std::invalid_argument(std::string("unknown ") + key + " \"" +
                                text.substr(0, kMaxSettingBytes) + "\"");
}

}  // namespace

Json settingsGet(const CommandContext& ctx, const Json&) {
    return settingsToJson(ctx.service.settings());
}

Json settingsSet(const CommandContext& ctx, const Json& args) {
    WordService& s = ctx.service;
    // Every member is checked before any is applied: all of them or none.
    Settings next = s.settings();
    if (args.is_object()) {
        if (args.contains("mode")) next.mode = oneOf(args["mode"], "mode", kModes);
        if (args.contains("accent")) next.accent = oneOf(args["accent"], "accent", kAccents);
        if (args.contains("sound")) next.sound = args["sound"].get<bool>();
        if (args.contains("alwaysOnTop")) next.alwaysOnTop = args["alwaysOnTop"].get<bool>();
        if (args.contains("speakNew"))
            next.speakNew = oneOf(args["speakNew"], "speakNew", kSpeakNew);
        if (args.contains("dailyGoal")) {
            const auto goal = args["dailyGoal"].get<std::int64_t>();
            if (!args["dailyGoal"].is_number_integer() || goal < kMinDailyGoal ||
                goal > kMaxDailyGoal)
                throw std::invalid_argument("dailyGoal must be a whole number from 1 to 1000");
            next.dailyGoal = static_cast<std::int32_t>(goal);
        }
    }
    const SaveOutcome save = s.setSettings(next);
    Json answer = settingsToJson(s.settings());
    noteSave(answer, save);
    return answer;
}

Json progressSave(const CommandContext& ctx, const Json&) {
    WordService& s = ctx.service;
    const SaveOutcome save = s.save();
    Json answer = {
        {"ok", save.saved}, {"path", s.progressPath().string()}, {"at", s.lastSavedAt()}};
    if (!save.saved) answer["error"] = save.error;
    return answer;
}

Json progressReset(const CommandContext& ctx, const Json&) {
    WordService& s = ctx.service;
    Json answer = {{"ok", true}, {"mastered", 0}, {"total", s.total()}};
    noteSave(answer, s.resetProgress());
    return answer;
}

Json progressExport(const CommandContext& ctx, const Json& args) {
    return answerOrRefusal([&]() -> Json {
        const BackupOutcome out = ctx.service.exportProgress(requiredPath(args));
        return {{"ok", true}, {"words", out.words}, {"history", out.history}};
    });
}

Json progressRestore(const CommandContext& ctx, const Json& args) {
    WordService& s = ctx.service;
    return answerOrRefusal([&]() -> Json {
        const BackupOutcome out = s.restoreProgress(requiredPath(args));
        const BookInfo* book = s.findBook(s.activeBook().id);
        return {{"ok", true},
                {"words", out.words},
                {"history", out.history},
                {"keptAs", out.keptAs},
                {"book", s.activeBook().id},
                {"bookName", book ? book->name : ""},
                {"total", s.total()},
                {"mastered", s.mastered()},
                {"today", s.answersToday()},
                {"settings", settingsToJson(s.settings())}};
    });
}

Json progressExportErrors(const CommandContext& ctx, const Json& args) {
    return answerOrRefusal([&]() -> Json {
        return {{"ok", true}, {"words", ctx.service.exportErrorWords(requiredPath(args))}};
    });
}

}  // namespace quillmere
