// A dictation sheet for a class: the words of the open list (a stretch of it), the error book
// or today's practice, for the page to lay out; then the page printed into a PDF or on paper.
#include <stdexcept>

#include "app/commands.h"
#include "base/ascii.h"
#include "base/json_read.h"
#include "base/local_day.h"
#include "library/list_export.h"

namespace quillmere {

Json sheetWords(const CommandContext& ctx, const Args& args) {
    // Declared within bounds: a sheet longer than 2,000 words (40 pages) is no dictation.
    const std::string source = args.text("source");
    const std::int64_t from = args.integer("from");
    const std::int64_t count = args.integer("count");
    WordService& s = ctx.service;
    std::vector<WordEntry> entries;
    std::string title;
    if (source == "book") {
        const ActiveBook& book = s.session().active();
        const BookInfo* info = s.session().findBook(book.id);
        entries = book.entries;
        title = info ? info->name : book.id;
    } else if (source == "errors") {
        entries = s.session().errorBookEntries();
        title = kErrorBookId;
    } else if (source == "today") {
        for (const std::string& word : s.records().wordsAnsweredToday()) {
            const WordEntry* listed = s.library().listedEntry(word);
            entries.push_back(listed ? *listed : bareEntry(word));
        }
        title = "今天练过的词";
    } else {
        throw nimbra::ArgumentError("source", "不认识");  // not among the declared choices
    }
    if (entries.empty()) {
        throw nimbra::Refusal(source == "today" ? "今天还没有练过词，没有可以打印的"
                              : source == "errors" ? "错词本里还没有词，没有可以打印的"
                                                   : "没有打开的词库可以打印");
    }
    const auto total = static_cast<std::int64_t>(entries.size());
    if (from > total)
        throw nimbra::Refusal("这个词库只有 " + std::to_string(total) + " 个词，不能从第 " +
                              std::to_string(from) + " 个开始");
    Json words = Json::array();
    for (std::int64_t i = from - 1; i < total && i < from - 1 + count; ++i) {
        const WordEntry& e = entries[static_cast<std::size_t>(i)];
        words.push_back(
            {{"spelling", e.spelling}, {"phonetic", e.phonetic}, {"meaning", readableMeaning(e)}});
    }
    return {{"title", title},
            {"date", nimbra::LocalDate(s.records().now())},
            {"total", total},
            {"from", from},
            {"words", std::move(words)}};
}

Json sheetPrint(const CommandContext& ctx, const Args& args) {
    std::string pdf;
    if (args.has("path")) {
        pdf = requiredPath(args).string();
        // The printer writes what it is told; a name without .pdf would hide what the file is.
        if (pdf.size() < 4 || !nimbra::EndsWithIgnoringAsciiCase(pdf, ".pdf")) pdf += ".pdf";
    }
    nimbra::CommandRegistry& bridge = ctx.bridge;
    // The answer comes now; the outcome later, as an event, when the printing is done.
    const bool started = ctx.window.PrintPage(pdf, [&bridge, pdf](const std::string& error) {
        if (error.empty()) {
            bridge.Emit("sheet.printed",
                        pdf.empty() ? Json{{"ok", true}} : Json{{"ok", true}, {"path", pdf}});
        } else if (error == nimbra::kPrintCancelled) {
            bridge.Emit("sheet.printed", {{"cancelled", true}});
        } else {
            bridge.Emit("sheet.printed", {{"ok", false}, {"error", error}});
        }
    });
    if (!started) throw nimbra::Refusal("正在打印另一份，请等它完成");
    return Json::object();
}

}  // namespace quillmere
