// A learner's own word list, from whatever file they have: the program's own format, a plain
// list of words, "word<TAB>meaning" or "word,meaning" (CSV) lines; in UTF-8 (with or without
// a byte-order mark), UTF-16 with a byte-order mark, or GB18030/GBK.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "library/word_entry.h"

namespace quillmere {

// The largest file taken as a word list.
inline constexpr std::size_t kMaxImportBytes = 10u << 20;

struct ImportedList {
    std::vector<WordEntry> entries;  // file order, each spelling once
    std::string encoding;            // "UTF-8", "UTF-16LE", "UTF-16BE" or "GB18030"
    std::size_t skipped = 0;         // lines that held no usable word
};

// The file's text as UTF-8. Throws std::invalid_argument, with the reason in Chinese, for a
// binary file or one in none of the encodings above: it is never guessed at.
std::string decodeWordFile(std::string_view bytes, std::string& encoding);

// The words of a file. Throws std::invalid_argument, with the reason in Chinese, for an empty
// file, a binary one, an unknown encoding, or no word lines at all.
ImportedList parseImportedList(std::string_view bytes);

// The entries in the program's word-list format under a "# title" line.
std::string formatWordList(const std::string& title, const std::vector<WordEntry>& entries);

// A list's name from a file's name: its last path part without the extension, with no path
// separators, control characters or leading dots, at most 80 bytes; "我的词库" when nothing
// is left.
std::string bookNameFromFile(std::string_view fileName);

}  // namespace quillmere
