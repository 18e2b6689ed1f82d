/*
 * Finds the word books and reads their texts and words. scan() builds the registry, built-in lists
 * first, and empties two caches that spellingsOf() and listedEntry() fill when first needed. Both
 * go through text(), which picks the source by whether the book has a folder of its own.
 */
#include "app/word_library.h"

#include <algorithm>

#include "base/boot_log.h"
#include "base/file_io.h"
#include "library/word_list.h"

namespace quillmere {

std::vector<std::string> distinctSorted(std::vector<std::string> spellings) {
    std::sort(spellings.begin(), spellings.end());
    // std::unique drops only neighbouring repeats, hence the sort first: b, a, b becomes a, b, b
    // and then a, b.
    spellings.erase(std::unique(spellings.begin(), spellings.end()), spellings.end());
    return spellings;
}

namespace {

// A list an import was writing when the program stopped: its name is the list's and
// ".importing", in the learner's lists folder, where nothing else is named so.
void removeUnfinishedImports(const std::filesystem::path& folder) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        constexpr std::string_view kMark = ".txt.importing";
        // Something must stand before the mark: "a.txt.importing" goes on to the next check, while
        // a file named just ".txt.importing" is left alone.
        if (name.size() <= kMark.size() ||
            name.compare(name.size() - kMark.size(), kMark.size(), kMark) != 0)
            continue;
        std::error_code kind;
        if (!entry.is_regular_file(kind) || entry.is_symlink(kind)) continue;
        if (std::filesystem::remove(entry.path(), kind))
            nimbra::WriteBootLog("removed an unfinished import: " + entry.path().string());
    }
}

}  // namespace

void WordLibrary::scan(const std::string& wordsDir) {
    wordsDir_ = wordsDir;
    removeUnfinishedImports(ownBooksDir_);
    registry_ = scanBooks(wordsDir_, files_);
    for (BookInfo& own : scanOwnBooks(ownBooksDir_)) registry_.push_back(std::move(own));
    // References from spellingsOf() and pointers from listedEntry() end here, so callers must not
    // keep them across a scan.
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
        // A list that cannot be read is cached as empty, so it is not tried again until the cache
        // is cleared.
        if (const auto t = text(book)) {
            forEachWordLine(*t, [&](WordEntry entry) { all.push_back(std::move(entry.spelling)); });
        }
        it = spellings_.emplace(book.id, distinctSorted(std::move(all))).first;
    }
    return it->second;
}

const WordEntry* WordLibrary::listedEntry(const std::string& spelling) {
    if (entries_.empty()) {
        for (const BookInfo& book : registry_) {
            if (const auto t = text(book)) {
                // try_emplace keeps the entry already there, so the earlier book in the registry
                // wins and a built-in list goes before the learner's own.
                forEachWordLine(*t, [&](WordEntry e) { entries_.try_emplace(e.spelling, e); });
            }
        }
    }
    const auto it = entries_.find(spelling);
    return it == entries_.end() ? nullptr : &it->second;
}

}  // namespace quillmere
