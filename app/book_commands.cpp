#include "app/commands.h"
#include "base/json_read.h"

namespace quillmere {

Json bookList(const CommandContext& ctx, const Json&) {
    WordService& s = ctx.service;
    const auto mastered = s.masteredByBook();
    Json books = Json::array();
    for (const BookInfo& book : s.books()) {
        const auto it = mastered.find(book.id);
        books.push_back({{"id", book.id},
                         {"name", book.name},
                         {"level", book.level},
                         {"total", book.total},
                         {"mastered", it == mastered.end() ? 0 : it->second},
                         {"path", book.file.empty() ? "" : "words/" + book.file}});
    }
    return books;
}

Json bookSwitch(const CommandContext& ctx, const Json& args) {
    WordService& s = ctx.service;
    const std::string id = nimbra::ArgString(args, "id", "");
    const int chapter = nimbra::ArgInt(args, "chapter", 1);
    const auto save = s.switchBook(id);
    if (!save) return {{"ok", false}, {"error", "not found"}};
    const std::string name = s.findBook(id)->name;
    ctx.bridge.Emit("book.changed", {{"name", name}, {"chapter", chapter}, {"total", s.total()}});
    Json answer = {
        {"ok", true}, {"id", id}, {"name", name}, {"total", s.total()}, {"mastered", s.mastered()}};
    noteSave(answer, *save);  // the switch has happened in memory all the same
    return answer;
}

Json bookImport(const CommandContext&, const Json& args) {
    const std::string path = nimbra::ArgString(args, "path", "");
    return {{"ok", !path.empty()}, {"id", "custom"}, {"name", "自定义"}, {"total", 0}};
}

}  // namespace quillmere
