/*
 * Reads word lists in the tab-separated format into books. loadWordList fetches the text from
 * memory or disk, and wordListFromText walks it with forEachWordLine, which calls
 * isUnusableWordLine before parseWordLine, so the parser itself does no checking. The functions
 * keep no state between calls.
 */
#include "library/word_list.h"

#include <algorithm>

#include "base/boot_log.h"
#include "base/file_io.h"

namespace quillmere {

WordEntry parseWordLine(std::string_view line) {
    WordEntry entry;
    std::string_view columns[5];
    std::size_t count = 0;
    // Stops after five columns; whatever follows a fifth tab is ignored.
    for (std::size_t start = 0; count < 5;) {
        const auto tab = line.find('\t', start);
        columns[count++] = line.substr(start, tab == std::string_view::npos ? tab : tab - start);
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    entry.spelling = columns[0];
    if (count >= 2) {
        const std::string_view senses = columns[1];
        // The first "::" divides the senses: "n.::苹果" gives pos "n." and meaning "苹果". Without
        // one, the whole column is the meaning.
        const auto sep = senses.size() >= 2 ? senses.find("::") : std::string_view::npos;
        if (sep != std::string_view::npos) {
            entry.pos = senses.substr(0, sep);
            entry.meaning = senses.substr(sep + 2);
        } else {
            entry.meaning = senses;
        }
    }
    if (count >= 3) entry.phrases = columns[2];
    // An optional fourth column: lists of three columns load exactly as before.
    if (count >= 4) entry.phonetic = columns[3];
    // A fifth: readers that know four columns stop before it.
    if (count >= 5) entry.example = columns[4];
    return entry;
}

bool isUnusableWordLine(std::string_view line) {
    // Unsigned, because UTF-8 bytes from 0x80 up would be negative as signed char and pass for
    // control characters.
    for (unsigned char c : line) {
        if ((c < 0x20 && c != '\t') || c == 0x7F) return true;
    }
    // Counted in bytes, not characters: 64 pass, 65 do not. Without a tab the whole line is the
    // spelling.
    return line.substr(0, line.find('\t')).size() > kMaxSpellingBytes;
}

std::optional<std::string> readWordListText(const std::string& path, nimbra::MemoryFiles& files) {
    const auto slash = path.find_last_of("/\\");
    const std::string fileName = slash == std::string::npos ? path : path.substr(slash + 1);
    // Only the last path part is looked up, so a list in memory hides a file of the same name in
    // whatever folder.
    if (const auto bytes = files.Bytes("/words/" + fileName)) return std::string(*bytes);
    std::string text;
    if (!nimbra::ReadFileBytes(path, text)) return std::nullopt;
    return text;
}

std::optional<ActiveBook> loadWordList(const std::string& path, const std::string& bookId,
                                       nimbra::MemoryFiles& files) {
    const auto text = readWordListText(path, files);
    if (!text) return std::nullopt;
    return wordListFromText(*text, bookId);
}

std::optional<ActiveBook> wordListFromText(const std::string& text, const std::string& bookId) {
    ActiveBook book;
    book.id = bookId;
    // One entry per LF at most, plus a last line without one; lone CR line ends are not counted
    // and merely cost regrowth.
    book.entries.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    const std::size_t skipped =
        forEachWordLine(text, [&](WordEntry entry) { book.entries.push_back(std::move(entry)); });
    if (skipped > 0) {
        nimbra::WriteBootLog("book " + bookId + ": " + std::to_string(skipped) +
                             " unusable lines skipped");
    }
    // Callers get the same empty result for a list without usable words as for an unreadable one.
    if (book.entries.empty()) return std::nullopt;
    return book;
}

}  // namespace quillmere
