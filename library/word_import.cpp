/*
 * Turns a learner's file into an ImportedList and writes entries back out as list text.
 * importKind() sorts the bytes; text goes through parseImportedList(), which decodes it and feeds
 * lines or flashcard notes to a ListReader, while rows of cells enter at parseImportedRows(). Each
 * import uses its own ListReader, since the heading found and the spellings seen shape how later
 * lines are read; finish() empties it and comes last. boundedPackage() stands apart, repacking a
 * spreadsheet or document within limits. What cannot be used is refused by throwing
 * std::invalid_argument with a message for the learner.
 */
#include "library/word_import.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <unordered_map>

#include "base/ascii.h"
#include "base/utf8.h"
#include "base/zip_io.h"
#include "library/anki_text.h"
#include "library/list_line.h"
#include "library/list_text.h"
#include "library/word_list.h"

namespace quillmere {
namespace {

// `bytes` converted from `from` to UTF-8; false when any byte sequence is invalid there.
bool convert(std::string_view bytes, const char* from, std::string& out) {
    // iconv_open takes the target encoding first, and reports failure as -1 cast to its type, not
    // as null.
    const iconv_t cd = iconv_open("UTF-8", from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    out.clear();
    // iconv wants a pointer to non-const input, so it works on a copy; each call moves `in` and
    // `inLeft` past what it has read.
    std::string buffer(bytes);
    char* in = buffer.data();
    std::size_t inLeft = buffer.size();
    char chunk[16384];
    bool ok = true;
    while (inLeft > 0) {
        char* o = chunk;
        std::size_t outLeft = sizeof chunk;
        const std::size_t rc = iconv(cd, &in, &inLeft, &o, &outLeft);
        // Appended before the result is looked at: on E2BIG the chunk is merely full, its output
        // is good, and the loop goes round for the rest. A character cut off at the end of the
        // input gives EINVAL and so counts as invalid.
        out.append(chunk, static_cast<std::size_t>(o - chunk));
        if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) {
            ok = false;  // EILSEQ or EINVAL: not this encoding
            break;
        }
    }
    iconv_close(cd);
    return ok;
}

// [[noreturn]] lets a function such as importKind() end in a refusal without a return after it.
[[noreturn]] void refuse(const std::string& why) {
    throw std::invalid_argument(why);
}

// One CSV record's cells (RFC 4180 quotes; a quoted cell may not span lines here).
std::vector<std::string> csvCells(std::string_view line) {
    // Starting with one empty cell means an empty line gives one cell and a trailing comma gives
    // an empty last one. Example: a,"b ""c"", d" gives the two cells a and b "c", d.
    std::vector<std::string> cells(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            // Inside quotes a doubled quote stands for one; the extra step of `i` keeps its second
            // half from closing the cell.
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                cells.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                cells.back() += c;
            }
        } else if (c == '"' && cells.back().empty()) {
            quoted = true;
        } else if (c == ',') {
            cells.emplace_back();
        } else {
            cells.back() += c;
        }
    }
    return cells;
}

// Empty cells are kept, because a cell's position tells its column: "a\t\tb" gives "a", "" and
// "b". There is at least one cell, even for an empty line.
std::vector<std::string> split(std::string_view line, char sep) {
    std::vector<std::string> cells;
    for (std::size_t start = 0;;) {
        const auto at = line.find(sep, start);
        cells.emplace_back(line.substr(start, at == std::string_view::npos ? at : at - start));
        if (at == std::string_view::npos) return cells;
        start = at + 1;
    }
}

// Unlike split(), drops empty cells, so a run of spaces counts as one separator.
std::vector<std::string> words(std::string_view line) {
    std::vector<std::string> cells;
    for (std::string& cell : split(line, ' '))
        if (!trim(cell).empty()) cells.push_back(trim(cell));
    return cells;
}

// Tabs and line ends inside a cell would break the list's columns; other control characters
// would make the line one the lists skip.
std::string oneLine(std::string s) {
    // The cast matters where char is signed: the bytes of a Chinese character would be negative
    // there, pass as less than 0x20 and be blanked.
    std::replace_if(
        s.begin(), s.end(),
        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == '\x7F'; }, ' ');
    return trim(s);
}

// Reads a list line by line (or row by row): the first line may be a heading that names the
// columns; every later line is read under it, or for the shape it has.
class ListReader {
  public:
    void line(std::size_t number, std::string_view raw) {
        const std::string text = trim(raw);
        if (text.empty() || text.front() == '#') return;  // blank, or a title or comment
        // Tabs are looked for, and later split, in `raw` rather than in the trimmed text, so that
        // an empty first cell still holds its place. A tab wins over a comma, which may then be
        // part of a cell.
        const char sep = raw.find('\t') != std::string_view::npos ? '\t'
                         : text.find(',') != std::string::npos    ? ','
                                                                  : ' ';
        const auto cellsOf = [&](char s) {
            return s == '\t' ? split(raw, '\t') : s == ',' ? csvCells(text) : words(text);
        };
        // `started_` is set before the test, so `first` is true for one line only: the first that
        // is neither blank nor a comment.
        if (!started_ || awaitingHeading()) {
            const bool first = !started_;
            started_ = true;
            if (heading(cellsOf(sep), sep != ' ', first)) return;
        }
        if (!columns_.empty()) return take(number, text, wordFromTableRow(cellsOf(sep), columns_));
        if (sep == '\t') return take(number, text, wordFromCells(split(raw, '\t'), true));
        if (sep == ',') {
            // A comma may be inside a free line's meaning ("abandon v. 放弃, 抛弃"): then the
            // first cell holds more than the word.
            const std::vector<std::string> cells = csvCells(text);
            // Example: "abandon,放弃" has a bare word in its first cell and is read as cells;
            // "abandon v. 放弃, 抛弃" already has a meaning there, so it falls through and the whole
            // line is read as a free one, comma included.
            const RawWord first = wordFromFreeLine(plainText(cells[0]));
            if (first.meanings.empty() && spellingProblem(finishWord(first).spelling).empty())
                return take(number, text, wordFromCells(cells, false));
        }
        take(number, text, wordFromFreeLine(text), true);
    }

    void row(std::size_t number, const std::vector<std::string>& cells) {
        // The joined text serves the test for an empty row and the list of skipped lines; the word
        // itself is read from the cells. "abandon", "", "放弃" shows as "abandon | 放弃".
        std::string text;
        for (const std::string& cell : cells) {
            if (trim(cell).empty()) continue;
            if (!text.empty()) text += " | ";
            text += oneLine(cell);
        }
        if (text.empty()) return;
        if (!started_ || awaitingHeading()) {
            const bool first = !started_;
            started_ = true;
            if (heading(cells, true, first)) return;
        }
        // A document's paragraph is a row of one cell: a line, even after a table.
        const bool paragraph = cells.size() == 1;
        if (!columns_.empty() && !(paragraph && columns_.size() > 1))
            return take(number, text, wordFromTableRow(cells, columns_));
        // A one-cell row also passes as a free line, so that take() can say when its English is
        // not at the start.
        take(number, text, wordFromCells(cells, true), paragraph);
    }

    ImportedList finish(std::string encoding) {
        // A list without a single word is an error, not an empty result. The first skipped line is
        // quoted as an example of what went wrong; there is none when the file held only blanks,
        // comments or a heading.
        if (out_.entries.empty()) {
            refuse("文件里没有可用的单词行。" + std::string(kAcceptedShapes) +
                   (out_.skippedLines.empty()
                        ? std::string()
                        : "；第 " + std::to_string(out_.skippedLines.front().line) + " 行：" +
                              out_.skippedLines.front().why));
        }
        out_.encoding = std::move(encoding);
        // Without a table heading the columns are worked out from the entries: the word, then each
        // of these fields that at least one entry fills.
        if (headingNames_.empty()) {
            out_.columns.emplace_back(columnName(Column::Word));
            const auto any = [&](std::string WordEntry::*field) {
                return std::any_of(out_.entries.begin(), out_.entries.end(),
                                   [&](const WordEntry& e) { return !(e.*field).empty(); });
            };
            if (any(&WordEntry::pos)) out_.columns.emplace_back(columnName(Column::Pos));
            if (any(&WordEntry::phonetic)) out_.columns.emplace_back(columnName(Column::Phonetic));
            if (any(&WordEntry::meaning)) out_.columns.emplace_back(columnName(Column::Meaning));
            if (any(&WordEntry::example)) out_.columns.emplace_back(columnName(Column::Example));
        } else {
            out_.columns = std::move(headingNames_);
        }
        // out_ is a member, so it would be copied without the move; the reader is spent
        // afterwards.
        return std::move(out_);
    }

  private:
    // A document's title lines may come before its table's heading: until a word is taken,
    // a line that names the table's columns is still one.
    bool awaitingHeading() const { return columns_.empty() && out_.entries.empty(); }

    // A first line that names a word column (and for a table, at least one more) is a heading;
    // later, before any word, only a table's.
    bool heading(const std::vector<std::string>& cells, bool table, bool first) {
        std::vector<Column> columns;
        for (const std::string& cell : cells) columns.push_back(headingColumn(plainText(cell)));
        const auto count = [&](Column c) { return std::count(columns.begin(), columns.end(), c); };
        // `known` counts the cells with a recognised name. A word column beside one unknown cell
        // gives 2 - 1 = 1 and is no heading; a lone word cell passes. Two word columns fail as
        // well, as it would be unclear which to read.
        const auto known = static_cast<std::ptrdiff_t>(columns.size()) - count(Column::Unknown);
        if (count(Column::Word) != 1 || (known < 2 && columns.size() > 1)) return false;
        // Answering true here swallows the line but stores no columns, so a real table heading may
        // still follow. The same line met later answers false and is read as a word.
        if (!table || columns.size() == 1) return first;  // a title line, no table
        // Names are gathered only once every test has passed, so a rejected line leaves nothing
        // behind in headingNames_.
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const std::string name = oneLine(plainText(cells[i]));
            if (columns[i] == Column::Unknown) {
                if (!name.empty()) headingNames_.push_back(name + "（未用）");
            } else if (columns[i] != Column::Number) {
                headingNames_.emplace_back(columnName(columns[i]));
            }
        }
        // Unknown and number columns stay in, though they may go unnamed in the preview:
        // wordFromTableRow() gets the cells beside this list, and the positions must match. Only a
        // row of two or more cells gets this far.
        columns_ = std::move(columns);
        return true;
    }

    // Every line read as a word ends here, either stored as an entry or counted as skipped with a
    // reason.
    void take(std::size_t number, const std::string& text, const RawWord& raw,
              bool freeLine = false) {
        WordEntry entry = finishWord(raw);
        for (std::string* field :
             {&entry.pos, &entry.meaning, &entry.phrases, &entry.phonetic, &entry.example})
            *field = oneLine(*field);
        std::string why = spellingProblem(entry.spelling);
        // A free line is read from its start: English further on is a word in the wrong place.
        if (freeLine && entry.spelling.empty() && std::any_of(text.begin(), text.end(), [](char c) {
                return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
            }))
            why = "英文单词不在行首";
        if (why.empty()) {
            // One call both looks up and records: a new spelling keeps this line's number, a
            // repeat leaves the first number for the message. Unusable spellings are never
            // recorded, so they cannot make a later line a duplicate.
            const auto [at, fresh] = firstLine_.try_emplace(entry.spelling, number);
            if (fresh) {
                out_.entries.push_back(std::move(entry));
                return;
            }
            why = "与第 " + std::to_string(at->second) + " 行的单词重复";
        }
        ++out_.skipped;
        if (out_.skippedLines.size() < kMaxSkippedLinesKept)
            out_.skippedLines.push_back({number, nimbra::TruncateUtf8(oneLine(text), 80), why});
    }

    ImportedList out_;
    bool started_ = false;
    std::vector<Column> columns_;  // from a table's heading; empty without one
    // What the preview shows; while empty, finish() works the columns out itself.
    std::vector<std::string> headingNames_;
    // Each stored spelling with the number of the line or row it came from.
    std::unordered_map<std::string, std::size_t> firstLine_;
};

}  // namespace

std::string decodeWordFile(std::string_view bytes, std::string& encoding) {
    std::string text;
    // The mark is tested before the search for NUL, since UTF-16 text holds a NUL byte beside
    // every ASCII letter and would be refused as binary.
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
        encoding = bytes[0] == '\xFF' ? "UTF-16LE" : "UTF-16BE";
        // The mark is cut off first: with the byte order named outright, iconv would keep it as a
        // character at the start of the text.
        if (bytes.size() % 2 != 0 || !convert(bytes.substr(2), encoding.c_str(), text))
            refuse("文件标明是 UTF-16，但内容不是有效的 UTF-16");
        return text;
    }
    if (bytes.find('\0') != std::string_view::npos)
        refuse("这是二进制文件，不是词表（UTF-16 文件需要带 BOM）");
    // UTF-8 goes before GB18030, because much UTF-8 text is also valid GB18030 and would convert
    // without error into the wrong characters.
    if (nimbra::IsValidUtf8(bytes)) {
        encoding = "UTF-8";
        return std::string(withoutBom(bytes));
    }
    encoding = "GB18030";
    if (!convert(bytes, "GB18030", text))
        refuse("无法识别文件的编码：请用 UTF-8、带 BOM 的 UTF-16 或 GB18030/GBK 保存");
    return text;
}

std::string boundedPackage(std::string_view bytes, ImportKind kind) {
    const bool sheet = kind == ImportKind::Xlsx;
    const std::string noun = sheet ? "表格" : "文档";
    const std::string unreadable = sheet ? "无法读取这个表格文件（.xlsx 已损坏，或不是 Excel 表格）"
                                         : "无法读取这个文档（.docx 已损坏，或不是 Word 文档）";
    const std::string saveAs = sheet ? "另存为 CSV 再导入" : "另存为 .txt 再导入";
    const nimbra::ZipPtr zip = nimbra::OpenZipFromMemory(bytes);
    if (!zip) refuse(unreadable);
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    // Skipped members count here too, as this is checked before any name is read. A negative count
    // is libzip's answer for an error.
    if (count < 0 || count > kMaxSheetParts)
        refuse("这个" + noun + "文件的组成部分太多，不像一份词表：请" + saveAs);
    const std::string tooLarge = "这个" + noun + "解压后太大（一部分超过 " +
                                 std::to_string(kMaxSheetPartBytes >> 20) + " MB，或全部超过 " +
                                 std::to_string(kMaxSheetBytes >> 20) +
                                 " MB），不像一份词表：请删去多余的内容，或" + saveAs;
    std::vector<std::pair<std::string, std::string>> parts;
    std::uint64_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw = zip_get_name(zip.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (!raw) refuse(unreadable);
        const std::string name(raw);
        // Pictures, embedded files, fonts and printer settings carry no words.
        bool skip = name.ends_with("/") || name.starts_with("docProps/thumbnail");
        for (const char* folder : {"media/", "embeddings/", "printerSettings/", "fonts/"})
            skip = skip || name.starts_with(std::string(sheet ? "xl/" : "word/") + folder);
        if (skip) continue;
        std::string part;
        if (!nimbra::ReadZipMember(zip.get(), static_cast<zip_uint64_t>(i), part,
                                   kMaxSheetPartBytes))
            refuse(tooLarge);
        // Counts the bytes really inflated. Parts adding up to exactly 32 MB (33554432 bytes) pass
        // and one byte more is refused; at most one part beyond the limit is ever held.
        total += part.size();
        if (total > kMaxSheetBytes) refuse(tooLarge);
        parts.emplace_back(name, std::move(part));
    }
    std::string error;
    // The new archive is built from names and inflated bytes alone, so sizes claimed by the
    // incoming one are not carried over.
    auto packed = nimbra::ZipBytes(parts, error);
    if (!packed) refuse("无法读取这个" + noun + "文件（" + error + "）");
    return std::move(*packed);
}

ImportKind importKind(std::string_view bytes) {
    if (bytes.starts_with("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        refuse("这是旧版 Excel（.xls）或 Word（.doc）文件：请另存为 .xlsx、.docx 或 CSV 再导入");
    // A PDF may carry a few bytes before its header.
    if (bytes.substr(0, 1024).find("%PDF-") != std::string_view::npos) return ImportKind::Pdf;
    // Anything unrecognised is called text, even binary data; decodeWordFile() does the refusing
    // later.
    if (!bytes.starts_with("PK\x03\x04")) return ImportKind::Text;
    const nimbra::ZipPtr zip = nimbra::OpenZipFromMemory(bytes);
    // An archive that cannot be opened has no members here, and so ends at the last refusal.
    const auto has = [&](const char* name) {
        return zip && zip_name_locate(zip.get(), name, 0) >= 0;
    };
    if (has("xl/workbook.xml")) return ImportKind::Xlsx;
    if (has("word/document.xml")) return ImportKind::Docx;
    if (has("content.xml"))
        refuse("这是 OpenDocument 文件（.ods 或 .odt）：请另存为 .xlsx、.docx 或 CSV 再导入");
    refuse("这是压缩包，不是词表：请先解压，再导入里面的词表文件");
}

std::string_view importKindName(ImportKind kind) {
    // No default case, so a compiler that checks enum switches can point out a kind added later
    // and forgotten here.
    switch (kind) {
        case ImportKind::Xlsx:
            return "xlsx";
        case ImportKind::Docx:
            return "docx";
        case ImportKind::Pdf:
            return "pdf";
        case ImportKind::Anki:
            return "apkg";
        case ImportKind::Text:
            break;
    }
    return "text";
}

ImportedList parseImportedList(std::string_view bytes) {
    if (bytes.empty()) refuse("文件是空的");
    std::string encoding;
    const std::string text = decodeWordFile(bytes, encoding);
    ListReader reader;
    // A flashcard program's notes: fields, not lines.
    if (const auto notes = ankiTextRows(text)) {
        // Notes are numbered from 1 in their own order, so a skipped "line" is then a note's
        // number, not a line of the file.
        for (std::size_t i = 0; i < notes->size(); ++i) reader.row(i + 1, (*notes)[i]);
        return reader.finish(std::move(encoding));
    }
    std::size_t number = 0;
    // The number goes up for blank and comment lines as well, or the reported numbers would drift
    // from those in an editor.
    forEachLine(text, [&](std::string_view raw) { reader.line(++number, raw); });
    return reader.finish(std::move(encoding));
}

ImportedList parseImportedRows(const SheetRows& rows, ImportKind kind) {
    ListReader reader;
    for (std::size_t i = 0; i < rows.size(); ++i) reader.row(i + 1, rows[i]);
    // Rows have no text encoding, so the kind's name takes its place.
    return reader.finish(std::string(importKindName(kind)));
}

std::string formatWordList(const std::string& title, const std::vector<WordEntry>& entries) {
    // Flattened to one line: a line break in the title would put its remainder on a line without
    // "#", to be read as a word.
    std::string text = "# " + oneLine(title) + "\n";
    for (const WordEntry& e : entries) {
        std::string senses = e.pos.empty() ? e.meaning : e.pos + "::" + e.meaning;
        std::string columns[] = {oneLine(e.spelling), oneLine(senses), oneLine(e.phrases),
                                 oneLine(e.phonetic), oneLine(e.example)};
        // Trailing empty columns are dropped but inner ones stay, since position tells the field:
        // a word with only a phonetic is written as spelling, two empty columns and the phonetic,
        // so `used` is 4. The spelling's column is written even when empty.
        std::size_t used = 5;
        while (used > 1 && columns[used - 1].empty()) --used;
        for (std::size_t i = 0; i < used; ++i) {
            if (i > 0) text += '\t';
            text += columns[i];
        }
        text += '\n';
    }
    return text;
}

std::string bookNameFromFile(std::string_view fileName) {
    const auto slash = fileName.find_last_of("/\\");
    if (slash != std::string_view::npos) fileName.remove_prefix(slash + 1);
    const auto dot = fileName.rfind('.');
    // Only the last extension goes: "unit.1.txt" becomes "unit.1". A dot in first place is not
    // taken for one, so ".txt" keeps its letters and loses the dot below.
    if (dot != std::string_view::npos && dot > 0) fileName = fileName.substr(0, dot);
    // A name made on Windows is often GBK: read so when it is not UTF-8.
    std::string readable;
    // Valid UTF-8 skips the conversion; it and a name that is valid in neither encoding go through
    // RepairUtf8().
    if (nimbra::IsValidUtf8(fileName) || !convert(fileName, "GB18030", readable))
        readable = nimbra::RepairUtf8(fileName);
    std::string name;
    // In UTF-8 a byte below 0x80 is always a whole character, so dropping single bytes here cannot
    // split one.
    for (const char c : readable) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || c == '/' || c == '\\' || c == ':') continue;
        name += c;
    }
    name = trim(name);
    // A name of nothing but dots and spaces gives npos, which std::min turns into the full length,
    // so all of it is erased and the default name is used.
    name.erase(0, std::min(name.find_first_not_of(". "), name.size()));
    name = nimbra::TruncateUtf8(name, 80);
    return name.empty() ? "我的词库" : name;
}

}  // namespace quillmere
