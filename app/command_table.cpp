#include <utility>

#include "app/commands.h"
#include "host/boot_log.h"
#include "host/json_read.h"
#include "speech/viseme.h"

namespace quillmere {

void registerCommands(const CommandContext& ctx) {
    using Handler = Json (*)(const CommandContext&, const Json&);
    static constexpr std::pair<const char*, Handler> kTable[] = {
        {"boot", bootCommand},           {"word.next", wordNext},
        {"word.grade", wordGrade},       {"word.known", wordKnown},
        {"word.skip", wordSkip},         {"stats.get", statsGet},
        {"progress.save", progressSave}, {"progress.reset", progressReset},
        {"book.list", bookList},         {"book.switch", bookSwitch},
        {"book.import", bookImport},     {"speak", speakCommand},
        {"window.pin", windowPin},       {"settings.get", settingsGet},
        {"settings.set", settingsSet},
    };
    for (const auto& row : kTable) {
        const Handler handler = row.second;
        ctx.bridge.Register(row.first,
                            [ctx, handler](const Json& args) { return handler(ctx, args); });
    }
}

Json bootCommand(const CommandContext& ctx, const Json&) {
    WordService& s = ctx.service;
    nimbra::WriteBootLog("boot called");
    ctx.window.DetachInputMethod();
    ctx.window.ApplyAppIcon();
    if (s.store.settings.alwaysOnTop) ctx.window.SetTopmost(true);
    const std::string& id = s.activeBook.id;
    const BookInfo* book = s.findBook(id);
    return {{"version", "1.0.0"},
            {"book", id},
            {"bookName", book ? book->name : id},
            {"chapter", 1},
            {"total", s.total()},
            {"mastered", s.engine.masteredCount()},
            {"settings", s.store.settingsToJson()}};
}

Json windowPin(const CommandContext& ctx, const Json& args) {
    const bool on = nimbra::ArgBool(args, "on", false);
    ctx.window.SetTopmost(on);
    ctx.service.store.settings.alwaysOnTop = on;
    ctx.service.progressFile.save();  // a failed save keeps the setting for the next one
    return {{"on", on}};
}

Json speakCommand(const CommandContext&, const Json& args) {
    const std::string text = nimbra::ArgString(args, "text", "");
    nimbra::ArgString(args, "accent", "en-US");  // checked, not used: the page picks the voice
    Json visemes = Json::array();
    for (const auto& [time, viseme] : visemeTimeline(text)) visemes.push_back({time, viseme});
    return {{"ok", true}, {"visemes", std::move(visemes)}};
}

}  // namespace quillmere
