// The word-list file format: tab-separated UTF-8 lines of spelling, senses and phrases.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/memory_files.h"
#include "library/word_entry.h"

namespace quillmere {

// A word list's text without the UTF-8 byte-order mark some editors put first.
inline std::string_view withoutBom(std::string_view text) {
    return text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text;
}

// Calls `fn(line)` for each line of `text`, a leading byte-order mark removed; lines end at
// CR LF, LF or a lone CR (older editors). The piece after the last line end counts only when it
// is not empty.
template <typename Fn>
void forEachLine(std::string_view text, Fn&& fn) {
    text = withoutBom(text);
    while (!text.empty()) {
        const auto end = text.find_first_of("\r\n");
        const std::string_view line = text.substr(0, end);
        if (end == std::string_view::npos) {
            text = {};
        } else {
            const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
            text.remove_prefix(end + (crlf ? 2 : 1));
        }
        fn(line);
    }
}

// The longest spelling taken: longer lines are no words (a runaway line would freeze the page).
inline constexpr std::size_t kMaxSpellingBytes = 64;

// A line that can hold a word: not empty and not a "#" header or comment.
inline bool isWordLine(std::string_view line) {
    return !line.empty() && line.front() != '#';
}

WordEntry parseWordLine(std::string_view line);

// A word line that cannot be practised: a control character (NUL, say) in it, or a spelling
// over kMaxSpellingBytes.
bool isUnusableWordLine(std::string_view line);

// Calls `fn(entry)` for each word line of `text` that gives a usable spelling; answers how many
// word lines were skipped as unusable.
template <typename Fn>
std::size_t forEachWordLine(std::string_view text, Fn&& fn) {
    std::size_t skipped = 0;
    forEachLine(text, [&](std::string_view line) {
        if (!isWordLine(line)) return;
        if (isUnusableWordLine(line)) {
            ++skipped;
            return;
        }
        WordEntry entry = parseWordLine(line);
        if (!entry.spelling.empty()) fn(std::move(entry));
    });
    return skipped;
}

// The bytes of a word list: "/words/<file name>" in memory first, else the file on disk.
std::optional<std::string> readWordListText(const std::string& path, nimbra::MemoryFiles& files);

// The entries of a list's text under the given id; nothing when no entry results.
std::optional<ActiveBook> wordListFromText(const std::string& text, const std::string& bookId);

// The book's entries under the given id; nothing when unreadable or no entry results.
std::optional<ActiveBook> loadWordList(const std::string& path, const std::string& bookId,
                                       nimbra::MemoryFiles& files);

}  // namespace quillmere
