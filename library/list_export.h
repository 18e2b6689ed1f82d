// A word list written for people: a table that opens in Excel, or plain text to print; or in
// the program's own format, to be imported again.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "library/word_entry.h"

namespace quillmere {

enum class ExportFormat {
    Table,  // UTF-8 CSV with a byte-order mark (so Excel reads it as UTF-8): 单词,音标,释义
    Text,   // one word a line: "abandon  /əˈbændən/  v. 放弃；抛弃"
    Own,    // the program's list format
};

// The format a file's name asks for: .txt is text, .tsv the program's own, anything else a table.
ExportFormat exportFormatFor(std::string_view fileName);

// The entry's senses as one line: "v. 放弃；抛弃；n. 放任".
std::string readableMeaning(const WordEntry& entry);

std::string exportList(const std::string& title, const std::vector<WordEntry>& entries,
                       ExportFormat format);

}  // namespace quillmere
