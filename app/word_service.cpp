#include "app/word_service.h"

#include "library/word_list.h"

namespace quillmere {

bool WordService::activateBook(const std::string& id) {
    const BookInfo* book = findBook(id);
    if (!book) return false;
    auto loaded = loadWordList(wordsDir + "/" + book->file, id, vfs_);
    if (!loaded) return false;
    activeBook = std::move(*loaded);
    pool.clear();
    pool.reserve(activeBook.entries.size());
    for (const WordEntry& entry : activeBook.entries) pool.push_back(entry.spelling);
    engine.bookId = id;
    engine.loadBook(store.words);
    updateBookSummary();
    return true;
}

void WordService::updateBookSummary() {
    store.setBookSummary(activeBook.id, 1, engine.masteredCount(), total());
}

std::string WordService::chooseStartBook() const {
    const std::string& last = store.settings.lastBook;
    if (!last.empty() && findBook(last)) return last;
    if (findBook("cet6")) return "cet6";
    return registry.empty() ? std::string() : registry.front().id;
}

}  // namespace quillmere
