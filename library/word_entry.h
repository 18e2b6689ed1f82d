// One word of a word book, and the book being practised.
#pragma once

#include <string>
#include <vector>

namespace quillmere {

struct WordEntry {
    std::string spelling;  // also the word's id; never empty in a stored entry
    std::string pos;
    std::string meaning;
    std::string phrases;
    std::string phonetic;  // "/fəˈnetɪk/", or empty when the list gives none

    bool operator==(const WordEntry&) const = default;
};

struct ActiveBook {
    std::string id;                  // empty while no book is active
    std::vector<WordEntry> entries;  // file order, duplicate spellings included
};

}  // namespace quillmere
