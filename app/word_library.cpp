/*
 * Finds the word lists, reads their texts and caches what it parses from them. scan comes first:
 * it fills the registry the lookups go through and empties both caches, which are filled again on
 * demand. Spellings are cached per book, entries in one map for all lists.
 */
#include "app/word_library.h"

#include <algorithm>

#include "base/file_io.h"
#include "library/word_list.h"

namespace quillmere {

std::vector<std::string> distinctSorted(std::vector<std::string> spellings) {
    std::sort(spellings.begin(), spellings.end());
    // unique drops only neighbouring repeats, hence the sort first.
    spellings.erase(std::unique(spellings.begin(), spellings.end()), spellings.end());
    return spellings;
}

void WordLibrary::scan(const std::string& wordsDir) {
    wordsDir_ = wordsDir;
    // Built-in lists go in before the learner's own, so listedEntry, which keeps the first entry
    // per spelling, prefers theirs.
    registry_ = scanBooks(wordsDir_, files_);
    for (BookInfo& own : scanOwnBooks(ownBooksDir_)) registry_.push_back(std::move(own));
    spellings_.clear();
    entries_.clear();
}

std::string WordLibrary::startBook(std::string_view wanted) const {
    if (!wanted.empty() && find(wanted)) return std::string(wanted);
    if (find("cet6")) return "cet6";
    return registry_.empty() ? std::string() : registry_.front().id;
}

std::optional<std::string> WordLibrary::text(const BookInfo& book) const {
    if (book.folder.empty()) return readWordListText(wordsDir_ + "/" + book.file, files_);
    std::string bytes;
    if (!nimbra::ReadFileBytes(std::filesystem::path(book.folder) / book.file, bytes))
        return std::nullopt;
    return bytes;
}

const std::vector<std::string>& WordLibrary::spellingsOf(const BookInfo& book) const {
    auto it = spellings_.find(book.id);
    if (it == spellings_.end()) {
        std::vector<std::string> all;
        if (const auto t = text(book)) {
            forEachWordLine(*t, [&](WordEntry entry) { all.push_back(std::move(entry.spelling)); });
        }
        // A list that cannot be read is cached as empty too, and is not tried again until the next
        // scan.
        it = spellings_.emplace(book.id, distinctSorted(std::move(all))).first;
    }
    return it->second;
}

const WordEntry* WordLibrary::listedEntry(const std::string& spelling) {
    if (entries_.empty()) {
        for (const BookInfo& book : registry_) {
            if (const auto t = text(book)) {
                forEachWordLine(*t, [&](WordEntry e) { entries_.try_emplace(e.spelling, e); });
            }
        }
    }
    const auto it = entries_.find(spelling);
    return it == entries_.end() ? nullptr : &it->second;
}

}  // namespace quillmere
