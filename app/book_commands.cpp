#include <stdexcept>

#include "app/commands.h"
#include "base/json_read.h"

namespace quillmere {

Json bookList(const CommandContext& ctx, const Json&) {
    WordService& s = ctx.service;
    const auto mastered = s.session().masteredByBook();
    Json books = Json::array();
    for (const BookInfo& book : s.session().books()) {
        const auto it = mastered.find(book.id);
        books.push_back({{"id", book.id},
                         {"name", book.name},
                         {"level", book.level},
                         {"total", book.total},
                         {"mastered", it == mastered.end() ? 0 : it->second},
                         {"path", book.file.empty()     ? ""
                                  : book.folder.empty() ? "words/" + book.file
                                                        : book.folder + "/" + book.file},
                         {"own", !book.folder.empty()}});
    }
    return books;
}

Json bookSwitch(const CommandContext& ctx, const Json& args) {
    WordService& s = ctx.service;
    const std::string id = nimbra::ArgString(args, "id", "");
    const auto save = s.session().switchTo(id);
    if (!save) throw nimbra::Refusal("没有这个词库：" + id.substr(0, 64));
    const std::string name = s.session().findBook(id)->name;
    Json answer = {{"ok", true},
                   {"id", id},
                   {"name", name},
                   {"total", s.session().total()},
                   {"mastered", s.session().mastered()}};
    noteSave(answer, *save);  // the switch has happened in memory all the same
    return answer;
}

Json bookImport(const CommandContext& ctx, const Json& args) {
    const std::string conflict = nimbra::ArgString(args, "onConflict", "ask");
    OnConflict onConflict = OnConflict::Ask;
    if (conflict == "replace") {
        onConflict = OnConflict::Replace;
    } else if (conflict == "keepBoth") {
        onConflict = OnConflict::KeepBoth;
    } else if (conflict != "ask") {
        throw nimbra::ArgumentError(
            "onConflict", "应为 ask、replace 或 keepBoth，而不是“" + conflict.substr(0, 64) + "”");
    }
    return learnerRefusals([&]() -> Json {
        const ImportOutcome out = ctx.service.library().importList(requiredPath(args), onConflict);
        if (!out.conflict) ctx.service.session().bookChanged(out.id);
        // Not a failure: the page asks whether to replace the list or keep both.
        if (out.conflict) return {{"conflict", true}, {"name", out.name}};
        return {{"ok", true},
                {"id", out.id},
                {"name", out.name},
                {"total", out.total},
                {"level", kOwnBookLevel},
                {"encoding", out.encoding},
                {"skipped", out.skipped},
                {"filled", out.filled}};
    });
}

Json bookRemove(const CommandContext& ctx, const Json& args) {
    WordService& s = ctx.service;
    const std::string id = nimbra::ArgString(args, "id", "");
    return learnerRefusals([&]() -> Json {
        s.library().removeOwnBook(id);
        s.session().bookChanged(id);
        const BookInfo* active = s.session().findBook(s.session().active().id);
        return {{"ok", true},
                {"book", s.session().active().id},
                {"name", active ? active->name : ""},
                {"total", s.session().total()},
                {"mastered", s.session().mastered()}};
    });
}

}  // namespace quillmere
