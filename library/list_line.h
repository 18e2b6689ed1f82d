// The shapes a word-list line comes in: a table row under a heading, a row of cells without
// one (tab or comma), or a free line such as "1. abandon v. 放弃；抛弃" or "look forward to 盼望".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "library/word_entry.h"

namespace quillmere {

enum class Column { Number, Word, Pos, Phonetic, Meaning, Example, Unknown };

// The column a heading cell names (序号, 单词, 词性, 音标, 释义, 例句, or their English names);
// Unknown for anything else.
Column headingColumn(std::string_view cell);

// How the preview names a column.
std::string_view columnName(Column column);

// A line's cells as read from the file, before any cleaning.
struct RawWord {
    std::string spelling;
    std::string pos;
    std::string phonetic;
    std::string phrases;
    std::vector<std::string> meanings;
    std::vector<std::string> examples;
};

// A row under a heading: each cell goes where its column says.
RawWord wordFromTableRow(const std::vector<std::string>& cells, const std::vector<Column>& columns);

// A row without a heading: a leading number dropped, the word first, then each cell taken for
// what it looks like (phonetics, a part of speech, a meaning, an example). The program's own
// tab-separated format is read as it is written.
RawWord wordFromCells(std::vector<std::string> cells, bool tabs);

// A line that is no table: numbering dropped, the word up to the first part of speech,
// phonetics or non-Latin character, the rest its meaning.
RawWord wordFromFreeLine(std::string_view line);

// The entry for a raw word: text cleaned (HTML, entities, curly quotes, full-width letters),
// the meaning split into senses at each part of speech and at line breaks, and a sentence that
// uses the word moved to the example (it would give the answer away before it is typed).
WordEntry finishWord(const RawWord& raw);

// Why the spelling cannot be practised, in Chinese; empty when it can.
std::string spellingProblem(const std::string& spelling);

}  // namespace quillmere
