// The application's state, shared by every command handler.
#pragma once

#include <string>
#include <string_view>

#include "host/virtual_fs.h"
#include "library/book_registry.h"
#include "library/word_entry.h"
#include "practice/practice_engine.h"
#include "progress/progress_file.h"
#include "progress/progress_store.h"

namespace quillmere {

class WordService {
public:
    explicit WordService(nimbra::VirtualFS& vfs) : vfs_(vfs) {}
    WordService(const WordService&) = delete;
    WordService& operator=(const WordService&) = delete;

    void scanBooks(const std::string& dir) { registry = quillmere::scanBooks(dir, vfs_); }
    const BookInfo* findBook(std::string_view id) const {
        return quillmere::findBook(registry, id);
    }

    BookRegistry registry;
    ActiveBook activeBook;
    PracticeEngine engine;
    ProgressStore store;
    std::string wordsDir = "words";
    ProgressFile progressFile{store};

private:
    nimbra::VirtualFS& vfs_;
};

}  // namespace quillmere
