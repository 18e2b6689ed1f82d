// A learner's own word list, from whatever file they have: the program's own format, tables
// (tab or comma separated, with or without a heading such as 序号,单词,词性,释义), numbered or
// free lines ("1. abandon v. 放弃", "look forward to 盼望"), flashcard exports with HTML; in
// UTF-8 (with or without a byte-order mark), UTF-16 with a byte-order mark, or GB18030/GBK.
// Spreadsheets arrive as rows of cells and follow the same rules.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "library/word_entry.h"

namespace quillmere {

// The largest file taken as a word list.
inline constexpr std::size_t kMaxImportBytes = 10u << 20;

// The skipped lines a preview lists; the count goes on past them.
inline constexpr std::size_t kMaxSkippedLinesKept = 200;

struct SkippedLine {
    std::size_t line = 0;  // 1-based, as an editor counts
    std::string text;      // the line's start
    std::string why;       // in Chinese
};

struct ImportedList {
    std::vector<WordEntry> entries;         // file order, each spelling once
    std::string encoding;                   // "UTF-8", "UTF-16LE", "UTF-16BE", "GB18030" or "xlsx"
    std::size_t skipped = 0;                // lines that gave no word, or a word given before
    std::vector<SkippedLine> skippedLines;  // the first of them
    std::vector<std::string> columns;  // what was found: 单词, 词性, 音标, 释义, 例句
    std::size_t filled = 0;            // meanings taken from the built-in lists
    std::size_t phonetics = 0;         // phonetics taken from them
};

// The rows of a spreadsheet's first sheet, as cells of text.
using SheetRows = std::vector<std::vector<std::string>>;

// The file's text as UTF-8. Throws std::invalid_argument, with the reason in Chinese, for a
// binary file or one in none of the encodings above: it is never guessed at.
std::string decodeWordFile(std::string_view bytes, std::string& encoding);

// A spreadsheet or a document is read by the page, where a fault in its parser can do least
// harm; a text file here.
enum class ImportKind { Text, Xlsx, Docx, Pdf, Anki };
// What the bytes are; throws std::invalid_argument, with the reason in Chinese, for a kind of
// file no list is read from (.xls, .doc, .ods, another archive).
ImportKind importKind(std::string_view bytes);
// The kind as the page and the preview name it: "xlsx", "docx", "pdf" ("text" for a text file).
std::string_view importKindName(ImportKind kind);

// A spreadsheet or Word document from outside as the page may parse it: its parts inflated
// here, each within kMaxSheetPartBytes and all within kMaxSheetBytes (whatever the archive
// claims), pictures and other binary parts left out, packed again. Refused, saying why in
// Chinese, when it holds more.
inline constexpr std::uint64_t kMaxSheetPartBytes = 16u << 20;
inline constexpr std::uint64_t kMaxSheetBytes = 32u << 20;
inline constexpr std::int64_t kMaxSheetParts = 1000;
std::string boundedPackage(std::string_view zip, ImportKind kind);

// The words of a file. Throws std::invalid_argument, with the reason in Chinese, for an empty
// file, a binary one, an unknown encoding, or no word lines at all.
ImportedList parseImportedList(std::string_view bytes);

// The words of the rows the page read from a spreadsheet or a document (`kind`); throws like
// parseImportedList. A row of one cell is read as a line of a text list is.
ImportedList parseImportedRows(const SheetRows& rows, ImportKind kind = ImportKind::Xlsx);

// The errors' shared ending: the shapes a list may have.
inline constexpr std::string_view kAcceptedShapes =
    "可以是每行一个单词（可带词性和释义，如“abandon v. 放弃”），或带“单词,释义”等标题的表格"
    "（CSV、制表符分隔、.xlsx，或 Word、PDF 文档里的表格）";

// The entries in the program's word-list format under a "# title" line.
std::string formatWordList(const std::string& title, const std::vector<WordEntry>& entries);

// A list's name from a file's name: its last path part without the extension, with no path
// separators, control characters or leading dots, at most 80 bytes; "我的词库" when nothing
// is left.
std::string bookNameFromFile(std::string_view fileName);

}  // namespace quillmere
