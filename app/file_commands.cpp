/*
 * Maps a purpose string to the title, filters and suggested name of a file dialog, then asks the
 * window to open it. The command answers with an empty object before anything is picked. The
 * result follows as a "file.chosen" event that repeats the purpose, so the receiver can tell which
 * request it belongs to.
 */
#include <stdexcept>

#include "app/commands.h"
#include "base/json_read.h"
#include "base/local_day.h"
#include "library/word_import.h"

namespace quillmere {
namespace {

// The first flag is true for the purposes that save a file and false for those that pick something
// existing; the trailing true, set for "syncFolder" alone, asks for a folder. Purposes match
// exactly, case included.
nimbra::FileChoice choiceFor(const std::string& purpose, std::int64_t now,
                             const PracticeSession& session) {
    const std::string date = nimbra::LocalDate(now);
    // Patterns come in both cases so that LIST.CSV is offered even where matching is
    // case-sensitive; a mixed "List.Csv" may then need the second filter.
    if (purpose == "import")
        return {"导入词库",
                false,
                "",
                {{"词表 (txt, csv, tsv, xlsx, docx, pdf, apkg)",
                  "*.txt;*.csv;*.tsv;*.xlsx;*.docx;*.pdf;*.apkg;*.colpkg;*.TXT;*.CSV;*.TSV;*.XLSX;"
                  "*.DOCX;*.PDF;*.APKG;*.COLPKG"},
                 {"所有文件", "*"}}};
    if (purpose == "restore")
        return {"恢复进度：选择备份",
                false,
                "",
                {{"进度备份 (zip)", "*.zip;*.ZIP"}, {"所有文件", "*"}}};
    if (purpose == "exportProgress")
        return {"导出进度",
                true,
                std::string("Quillmere-进度-") + date + ".zip",
                {{"进度备份 (zip)", "*.zip"}}};
    // A table for Excel first; text to print; the program's own format to import again.
    const std::vector<std::pair<std::string, std::string>> lists = {
        {"表格，Excel 可打开 (csv)", "*.csv"},
        {"文本，便于打印 (txt)", "*.txt"},
        {"词表，可再导入 (tsv)", "*.tsv"}};
    if (purpose == "exportErrors")
        return {"导出错词", true, std::string("错词本-") + date + ".csv", lists};
    if (purpose == "exportList") {
        const ActiveBook& book = session.active();
        // Null when the session does not list the active book; its id then serves as the name.
        const BookInfo* info = session.findBook(book.id);
        return {"导出当前词库", true,
                bookNameFromFile((info ? info->name : book.id) + ".csv") + ".csv", lists};
    }
    if (purpose == "printSheet")
        return {"把听写单存成 PDF",
                true,
                std::string("听写单-") + date + ".pdf",
                {{"PDF 文件 (pdf)", "*.pdf;*.PDF"}}};
    if (purpose == "syncFolder") {
        return {"选择同步文件夹", false, "", {}, true};
    }
    // An unknown purpose opens no dialog, and at most its first 64 bytes are echoed, which bounds
    // the message.
    throw nimbra::ArgumentError("purpose", "不认识“" + purpose.substr(0, 64) + "”");
}

}  // namespace

Json fileChoose(const CommandContext& ctx, const Args& args) {
    const std::string purpose = args.text("purpose");
    const nimbra::FileChoice choice =
        choiceFor(purpose, ctx.service.records().now(), ctx.service.session());
    // The callback can run after this function has returned, so it holds its own copy of the
    // purpose and a reference to the registry, which must outlive the dialog.
    nimbra::CommandRegistry& bridge = ctx.bridge;
    // The answer comes now; the choice comes later, as an event, when the person has picked.
    const bool shown = ctx.window.ChooseFile(choice, [&bridge, purpose](const std::string& path) {
        // An empty path means the dialog was cancelled; the event then carries "cancelled" and no
        // "path".
        bridge.Emit("file.chosen", path.empty() ? Json{{"purpose", purpose}, {"cancelled", true}}
                                                : Json{{"purpose", purpose}, {"path", path}});
    });
    if (!shown) throw nimbra::Refusal("已经有一个文件对话框打开了");
    return Json::object();
}

}  // namespace quillmere
