#include "app/commands.h"

namespace quillmere {

Json settingsGet(const CommandContext& ctx, const Json&) {
    return ctx.service.store.settingsToJson();
}

Json settingsSet(const CommandContext& ctx, const Json& args) {
    WordService& s = ctx.service;
    Settings& settings = s.store.settings;
    if (args.is_object()) {
        // In this order; a bad value stops here, keeping the ones before it in memory unsaved.
        if (args.contains("mode")) settings.mode = args["mode"].get<std::string>();
        if (args.contains("accent")) settings.accent = args["accent"].get<std::string>();
        if (args.contains("sound")) settings.sound = args["sound"].get<bool>();
        if (args.contains("alwaysOnTop")) settings.alwaysOnTop = args["alwaysOnTop"].get<bool>();
        if (args.contains("comboBonus")) settings.comboBonus = args["comboBonus"].get<bool>();
    }
    s.progressFile.save();
    return s.store.settingsToJson();
}

Json progressSave(const CommandContext& ctx, const Json&) {
    WordService& s = ctx.service;
    const bool ok = s.progressFile.save();
    return {{"ok", ok}, {"path", s.progressFile.path().string()}, {"at", s.store.lastSavedAt}};
}

Json progressReset(const CommandContext& ctx, const Json&) {
    WordService& s = ctx.service;
    s.store.words.clear();
    s.store.books.clear();
    s.engine.loadBook(s.store.words);
    s.progressFile.save();
    return {{"ok", true}, {"mastered", 0}, {"total", s.total()}};
}

}  // namespace quillmere
