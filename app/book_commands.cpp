#include "app/commands.h"
#include "host/json_read.h"

namespace quillmere {

Json bookList(const CommandContext& ctx, const Json&) {
    const WordService& s = ctx.service;
    // Mastered words per book over the whole store, so inactive books get their count too.
    std::map<std::string, int, std::less<>> mastered;
    for (const auto& [id, record] : s.store.words) {
        if (record.mastery == 2) ++mastered[record.book];
    }
    Json books = Json::array();
    for (const BookInfo& book : s.registry) {
        const auto it = mastered.find(book.id);
        books.push_back({{"id", book.id},
                         {"name", book.name},
                         {"level", book.level},
                         {"total", book.total},
                         {"mastered", it == mastered.end() ? 0 : it->second},
                         {"path", "words/" + book.file}});
    }
    return books;
}

Json bookSwitch(const CommandContext& ctx, const Json& args) {
    WordService& s = ctx.service;
    const std::string id = nimbra::ArgString(args, "id", "");
    const int chapter = nimbra::ArgInt(args, "chapter", 1);
    if (!s.activateBook(id)) return {{"ok", false}, {"error", "not found"}};
    s.store.settings.lastBook = id;
    s.progressFile.save();  // not reported: the switch has happened in memory all the same
    const std::string name = s.findBook(id)->name;
    ctx.bridge.Emit("book.changed", {{"name", name}, {"chapter", chapter}, {"total", s.total()}});
    return {{"ok", true},
            {"id", id},
            {"name", name},
            {"total", s.total()},
            {"mastered", s.engine.masteredCount()}};
}

Json bookImport(const CommandContext&, const Json& args) {
    const std::string path = nimbra::ArgString(args, "path", "");
    return {{"ok", !path.empty()}, {"id", "custom"}, {"name", "自定义"}, {"total", 0}};
}

}  // namespace quillmere
