// The word books the learner can choose from: the built-in lists and the learner's own, their
// texts, and the learner's imports and removals. Knows nothing of records.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/outcomes.h"
#include "base/memory_files.h"
#include "library/book_registry.h"
#include "library/word_entry.h"
#include "library/word_import.h"

namespace quillmere {

// One of the learner's lists as a backup carries it: its file name and its text.
struct OwnListFile {
    std::string file;
    std::string text;
};

// Spellings sorted in byte order, each once.
std::vector<std::string> distinctSorted(std::vector<std::string> spellings);

class WordLibrary {
  public:
    // `ownBooksDir`: where the learner's own lists are kept.
    WordLibrary(nimbra::MemoryFiles& files, std::filesystem::path ownBooksDir)
        : files_(files), ownBooksDir_(std::move(ownBooksDir)) {}
    WordLibrary(const WordLibrary&) = delete;
    WordLibrary& operator=(const WordLibrary&) = delete;

    // The built-in lists in `wordsDir` (or in memory), then the learner's own.
    void scan(const std::string& wordsDir);
    const BookRegistry& lists() const { return registry_; }
    const BookInfo* find(std::string_view id) const { return findBook(registry_, id); }
    const std::string& wordsDir() const { return wordsDir_; }
    const std::filesystem::path& ownBooksDir() const { return ownBooksDir_; }
    // The book to open when `wanted` cannot be: "cet6", else the lowest id; "" for none.
    std::string startBook(std::string_view wanted) const;

    // The text of a list: built-in lists from memory or the words folder, the learner's own
    // from disk only.
    std::optional<std::string> text(const BookInfo& book) const;
    // A list's spellings, sorted, once each; read once per run.
    const std::vector<std::string>& spellingsOf(const BookInfo& book) const;
    // The word as the first list that has it gives it; null for a word in no list. Every list
    // is read once, on the first call.
    const WordEntry* listedEntry(const std::string& spelling);

    // A file's bytes for import; throws std::invalid_argument with the reason in Chinese for a
    // missing, unreadable or oversized file.
    static std::string readImportFile(const std::filesystem::path& file);
    // A list as it will be imported: read from a file's bytes or a spreadsheet's rows, what it
    // lacks filled in from the built-in lists. Throws std::invalid_argument with the reason in
    // Chinese for a file that is no word list.
    ImportedList readList(std::string_view bytes);
    ImportedList readList(const SheetRows& rows, ImportKind kind);
    // Whether one of the learner's lists would have the name a file gives.
    bool hasOwnList(const std::filesystem::path& file) const;

    // Writes the list read from `file`; throws std::runtime_error when it cannot be written.
    // The caller opens the list again when it was the one being practised.
    ImportOutcome importList(const std::filesystem::path& file, const ImportedList& list,
                             OnConflict onConflict);
    // Moves one of the learner's lists to ownBooksDir()/removed; its records stay. Throws
    // std::invalid_argument for a book that is not the learner's own, std::runtime_error when
    // it cannot be moved.
    void removeOwnBook(const std::string& id);

    // The learner's own lists as they are on disk, for a backup.
    std::vector<OwnListFile> ownListFiles() const;
    // A list from a backup, checked before anything is written: a name this program would
    // give a list, at most kMaxImportBytes, a word list with words. Throws
    // std::invalid_argument with the reason in Chinese.
    static void checkOwnListFile(const OwnListFile& list);
    // A list another computer had (checked as a backup's is), kept beside the learner's: under
    // its own name, or "<name>（来自 <from>）" when a different list has that name; nothing when
    // one of the learner's lists has the same words already. The id installed, or "".
    std::string addSyncedList(const OwnListFile& list, const std::string& from);
    // The lists a restore staged in `folder` (list files only), each switched in as an import
    // is (a list of the same name kept in removed/ first) and taken out of `folder`.
    std::size_t installStagedLists(const std::filesystem::path& folder);

  private:
    void fillIn(ImportedList& list);
    // Writes `text` as the list at `target` (see importList) and takes it into the library.
    const BookInfo& installList(const std::filesystem::path& target, const std::string& text);

    nimbra::MemoryFiles& files_;
    std::filesystem::path ownBooksDir_;
    std::string wordsDir_ = "words";
    BookRegistry registry_;
    mutable std::map<std::string, std::vector<std::string>> spellings_;
    std::map<std::string, WordEntry> entries_;  // every listed word, read once when needed
};

}  // namespace quillmere
