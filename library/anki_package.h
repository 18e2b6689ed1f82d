// A flashcard program's package (.apkg, or a whole collection as .colpkg) read as a list's
// rows: the notes of its commonest note type, in the order they were added, one row each, with
// a first row of the field names when they say what the fields hold. The package is a
// stranger's file: its database is opened read only from memory with every hardening on,
// nothing of it is run, and sizes and counts are bounded.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quillmere {

// Whether the file is such a package (a zip holding a collection); false for any other file.
bool isAnkiPackage(const std::filesystem::path& file);

// The notes as rows, plus how many were left out for being of another note type. Throws
// std::invalid_argument, with the reason in Chinese, for a package that cannot be read.
struct AnkiNotes {
    std::vector<std::vector<std::string>> rows;
    std::size_t otherNotes = 0;
};
AnkiNotes ankiPackageNotes(const std::filesystem::path& file);

}  // namespace quillmere
