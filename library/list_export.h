// A word list written for people: a table that opens in Excel, or plain text to print; or in
// the program's own format, to be imported again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "library/word_entry.h"

namespace quillmere {

enum class ExportFormat {
    Table,  // UTF-8 CSV with a byte-order mark (so Excel reads it as UTF-8): 单词,音标,释义,例句
    Text,  // numbered, in columns, CR LF: " 1. abandon  /əˈbændən/  v. 放弃；抛弃  例：…"
    Own,  // the program's list format
};

// What the error book adds to each of its words: wrong keys, and the day of the last miss.
struct MissFacts {
    std::int64_t wrongKeys = 0;
    std::string lastMissDay;  // "2026-12-30", or empty
};

// The format a file's name asks for: .txt is text, .tsv the program's own, anything else a table.
ExportFormat exportFormatFor(std::string_view fileName);

// The entry's senses as one line: "v. 放弃；抛弃；n. 放任".
std::string readableMeaning(const WordEntry& entry);

// `misses`, when given, has one item per entry.
std::string exportList(const std::string& title, const std::vector<WordEntry>& entries,
                       ExportFormat format, const std::vector<MissFacts>& misses = {});

}  // namespace quillmere
