// The application's state, shared by every command handler.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/virtual_fs.h"
#include "library/book_registry.h"
#include "library/word_entry.h"
#include "practice/clock.h"
#include "practice/practice_engine.h"
#include "progress/progress_file.h"
#include "progress/progress_store.h"

namespace quillmere {

class WordService {
  public:
    explicit WordService(nimbra::VirtualFS& vfs,
                         ProgressFile::PathFn progressPath = progressFilePath,
                         Clock clock = systemNow)
        : engine(clock), progressFile(store, std::move(progressPath), clock), vfs_(vfs) {}
    WordService(const WordService&) = delete;
    WordService& operator=(const WordService&) = delete;

    void scanBooks(const std::string& dir) { registry = quillmere::scanBooks(dir, vfs_); }
    const BookInfo* findBook(std::string_view id) const {
        return quillmere::findBook(registry, id);
    }

    // Loads the book and makes it active with its pool and records; false changes nothing.
    bool activateBook(const std::string& id);
    // The saved last book, else "cet6", else the lowest id, else "" (no book).
    std::string chooseStartBook() const;

    std::int32_t total() const { return static_cast<std::int32_t>(activeBook.entries.size()); }
    // The book summary after a change: chapter 1, mastered words, entries.
    void updateBookSummary();

    BookRegistry registry;
    ActiveBook activeBook;
    std::vector<std::string> pool;  // the entries' spellings, index-aligned with them
    PracticeEngine engine;
    ProgressStore store;
    std::string wordsDir = "words";
    ProgressFile progressFile;

  private:
    nimbra::VirtualFS& vfs_;
};

}  // namespace quillmere
