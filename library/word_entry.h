// One word of a word book, and the book being practised.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace quillmere {

struct WordEntry {
    std::string spelling;  // also the word's id; never empty in a stored entry
    std::string pos;
    std::string meaning;
    std::string phrases;
    std::string phonetic;  // "/fəˈnetɪk/", or empty when the list gives none
    std::string example;   // sentences using the word, "¦" between them; shown once it is typed

    bool operator==(const WordEntry&) const = default;
};

// A word no list describes: its spelling alone.
inline WordEntry bareEntry(std::string spelling) {
    WordEntry entry;
    entry.spelling = std::move(spelling);
    return entry;
}

struct ActiveBook {
    std::string id;                  // empty while no book is active
    std::vector<WordEntry> entries;  // file order, duplicate spellings included
};

}  // namespace quillmere
