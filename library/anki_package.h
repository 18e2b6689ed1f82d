// A flashcard program's package (.apkg, or a whole collection as .colpkg) read as a list's
// rows: the notes of its commonest note type, in the order they were added, one row each, with
// a first row of the field names when they say what the fields hold. The package is a
// stranger's file: its database is opened read only from memory with every hardening on,
// nothing of it is run, and sizes and counts are bounded.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

// Whether the file is such a package (a zip holding a collection); false for any other file.
bool isAnkiPackage(const std::filesystem::path& file);

// The notes as rows, plus how many were left out for being of another note type. Throws
// std::invalid_argument, with the reason in Chinese, for a package that cannot be read.
struct AnkiNotes {
    // The note type's fields: their names, a sample value of each, and what each is taken
    // for, guessed from its name or else its values (kFieldRoles).
    std::vector<std::string> fields;
    std::vector<std::string> samples;
    std::vector<std::string> roles;
    std::vector<std::vector<std::string>> rows;
    // Each row's first sound, by the name the package gives it ("" for none).
    std::vector<std::string> sounds;
    std::size_t otherNotes = 0;
    // The decks the notes are in ("" for a note without one), by name, and each row's deck
    // among them: a package of several decks makes a list of each.
    std::vector<std::string> decks;
    std::vector<std::size_t> rowDeck;
};
AnkiNotes ankiPackageNotes(const std::filesystem::path& file);

// What a field may be taken for, and the heading the list reader reads it by ("" for none).
inline constexpr std::string_view kFieldRoles[] = {"word",    "meaning", "phonetic",
                                                   "example", "pos",     "none"};
std::string_view roleHeading(std::string_view role);

// The notes' rows under a heading of the fields' roles, for the list reader.
std::vector<std::vector<std::string>> rowsWithRoles(const AnkiNotes& notes,
                                                    const std::vector<std::string>& roles);

// The notes of deck `deck` only (an index into notes.decks).
AnkiNotes notesOfDeck(const AnkiNotes& notes, std::size_t deck);

// Each row's sound by the text of each of its cells as a word is typed: an entry the list
// reader made of the row finds its sound by its spelling.
std::map<std::string, std::string> soundsByText(const AnkiNotes& notes);

// The recordings of the package that `names` name and it holds, each told to `each` with its
// bytes; names are only looked up in the package's media map, never used as paths. A sound of
// a kind no web view plays, one over 5 MB, or more than 500 MB in all are left out. Answers
// how many were told.
inline constexpr std::uint64_t kMaxRecordingBytes = 5u << 20;
inline constexpr std::uint64_t kMaxAllRecordingBytes = 500ull << 20;
std::size_t ankiPackageMedia(
    const std::filesystem::path& file, const std::vector<std::string>& names,
    const std::function<void(const std::string& name, const std::string& bytes)>& each);

// The kind of recording a name ends in (mp3, ogg, wav, m4a, opus), lower case; "" otherwise.
std::string recordingKind(std::string_view name);

}  // namespace quillmere
