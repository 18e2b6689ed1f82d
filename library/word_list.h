// The word-list file format: tab-separated UTF-8 lines of spelling, senses and phrases.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/virtual_fs.h"
#include "library/word_entry.h"

namespace quillmere {

// Calls `fn(line)` for each line of `text` split at LF, one trailing CR removed; the piece
// after the last LF counts only when it is not empty.
template <typename Fn>
void forEachLine(std::string_view text, Fn&& fn) {
    while (!text.empty()) {
        const auto lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        text = lf == std::string_view::npos ? std::string_view() : text.substr(lf + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        fn(line);
    }
}

// A line that can hold a word: not empty and not a "#" header or comment.
inline bool isWordLine(std::string_view line) {
    return !line.empty() && line.front() != '#';
}

WordEntry parseWordLine(std::string_view line);

// Calls `fn(entry)` for each word line of `text` that gives a spelling.
template <typename Fn>
void forEachWordLine(std::string_view text, Fn&& fn) {
    forEachLine(text, [&](std::string_view line) {
        if (!isWordLine(line)) return;
        WordEntry entry = parseWordLine(line);
        if (!entry.spelling.empty()) fn(std::move(entry));
    });
}

// The bytes of a word list: VirtualFS "/words/<file name>" first, else the file on disk.
std::optional<std::string> readWordListText(const std::string& path, nimbra::VirtualFS& vfs);

// The book's entries under the given id; nothing when unreadable or no entry results.
std::optional<ActiveBook> loadWordList(const std::string& path, const std::string& bookId,
                                       nimbra::VirtualFS& vfs);

}  // namespace quillmere
