// The word books the learner can choose from: one per word-list file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/memory_files.h"

namespace quillmere {

struct BookInfo {
    std::string id;           // the file name without ".txt"
    std::string file;         // relative to the words directory, or to `folder`
    std::string name;         // display name
    std::string level;        // category text
    std::uint64_t total = 0;  // word lines
    std::string folder;       // a learner's own list's folder; empty for the built-in lists

    bool operator==(const BookInfo&) const = default;
};

using BookRegistry = std::vector<BookInfo>;  // ascending by id, plain byte order

// A list is a ".txt" file directly in its folder: `name` is its path inside that folder.
bool isListFileName(std::string_view name);

// Books in memory under "/words/*.txt" when there are any, else the ".txt" files
// directly in `wordsDir` (no subfolders). An absent or unreadable folder gives no books.
BookRegistry scanBooks(const std::string& wordsDir, nimbra::MemoryFiles& files);

// The learner's own lists: each ".txt" file directly in `folder` is the book
// "custom:<file name without .txt>", of level 自定义, read from disk only.
inline constexpr std::string_view kOwnBookPrefix = "custom:";
inline constexpr const char* kOwnBookLevel = "自定义";
BookRegistry scanOwnBooks(const std::filesystem::path& folder);
BookInfo ownBook(const std::filesystem::path& folder, const std::string& fileName,
                 std::string_view text);

const BookInfo* findBook(const BookRegistry& registry, std::string_view id);

// The text after the first space of a "#" first line; otherwise the id.
std::string bookDisplayName(std::string_view text, const std::string& id);
std::string bookLevel(std::string_view id);
// Word lines, unusable ones (see isUnusableWordLine) left out.
std::uint64_t countWordLines(std::string_view text);

}  // namespace quillmere
