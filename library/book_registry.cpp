#include "library/book_registry.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "base/boot_log.h"
#include "base/file_io.h"
#include "base/utf8.h"
#include "library/list_index.h"
#include "library/word_list.h"

namespace quillmere {
namespace fs = std::filesystem;

namespace {

// `text`: the list, or at least its first line (its name is there).
BookInfo makeBook(std::string id, std::string file, std::string_view text, std::uint64_t total) {
    BookInfo book;
    book.name = bookDisplayName(text, id);
    book.level = bookLevel(id);
    book.total = total;
    book.id = std::move(id);
    book.file = std::move(file);
    return book;
}

// Calls `fn(path)` for each ".txt" file directly in `folder` whose name is UTF-8.
template <typename Fn>
void forEachListPath(const fs::path& folder, Fn&& fn) {
    std::error_code ec;
    if (!fs::exists(folder, ec)) return;
    // A folder that cannot be listed, or stops listing part-way, keeps what was found.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code statEc;
        if (!it->is_regular_file(statEc)) continue;
        const fs::path& path = it->path();
        if (!isListFileName(path.filename().string())) continue;
        if (!nimbra::IsValidUtf8(path.filename().string())) {
            // The page could neither show nor ask for it by name.
            nimbra::WriteBootLog("words: skipped a list whose name is not UTF-8: " +
                                 nimbra::RepairUtf8(path.filename().string()));
            continue;
        }
        fn(path);
    }
}

// The start of a list as far as the end of its first line.
bool readFirstLine(const fs::path& path, std::string& out) {
    constexpr std::size_t kHead = 4096;
    if (!nimbra::ReadFileHead(path, kHead, out)) return false;
    if (out.size() < kHead || out.find_first_of("\r\n") != std::string::npos) return true;
    return nimbra::ReadFileBytes(path, out);
}

// Whose folder of lists it is: the learner's own lists are counted here and their counts kept
// in the folder's index; the built-in lists' index is written by whoever unpacked them (the
// folder may not be ours to write), and their names are on their first lines.
enum class ListFolder { Own, BuiltIn };

// Calls `fn(path, text, total)` for each readable list directly in `folder`. A list is read
// whole and counted unless the folder's index holds its count at its size and time of change;
// then no more of it is read than a built-in list's first line.
template <typename Fn>
void forEachCountedList(const fs::path& folder, ListFolder kind, Fn&& fn) {
    ListIndex index(folder);
    forEachListPath(folder, [&](const fs::path& path) {
        const std::string name = path.filename().string();
        const ListStamp stamp = ListIndex::stampOf(path);
        std::string text;
        std::uint64_t total = 0;
        if (const std::uint64_t* counted = index.total(name, stamp);
            counted && (kind == ListFolder::Own || readFirstLine(path, text))) {
            total = *counted;
        } else {
            if (!nimbra::ReadFileBytes(path, text)) return;
            total = countWordLines(text);
        }
        if (kind == ListFolder::Own) index.note(name, stamp, total);
        fn(path, text, total);
    });
    // Nothing is lost without it: the next start counts again.
    if (kind == ListFolder::Own && !index.save()) {
        nimbra::WriteBootLog("words: the index of own lists cannot be written");
    }
}

void sortById(BookRegistry& registry) {
    std::sort(registry.begin(), registry.end(),
              [](const BookInfo& a, const BookInfo& b) { return a.id < b.id; });
}

}  // namespace

BookRegistry scanBooks(const std::string& wordsDir, nimbra::MemoryFiles& files) {
    BookRegistry registry;
    constexpr std::string_view kPrefix = "/words/";
    constexpr std::string_view kExt = ".txt";
    for (const std::string& path : files.Paths()) {
        if (path.size() <= kPrefix.size() || !path.starts_with(kPrefix) || !path.ends_with(kExt)) {
            continue;
        }
        const std::optional<std::string_view> bytes = files.Bytes(path);
        if (!bytes) continue;
        std::string file = path.substr(kPrefix.size());
        std::string id = file.substr(0, file.size() - kExt.size());
        registry.push_back(
            makeBook(std::move(id), std::move(file), *bytes, countWordLines(*bytes)));
    }
    if (!registry.empty()) {
        sortById(registry);
        return registry;
    }

    forEachCountedList(wordsDir, ListFolder::BuiltIn,
                       [&](const fs::path& path, const std::string& text, std::uint64_t total) {
                           registry.push_back(makeBook(path.stem().string(),
                                                       path.filename().string(), text, total));
                       });
    sortById(registry);
    return registry;
}

BookInfo ownBook(const fs::path& folder, const std::string& fileName, std::string_view text) {
    BookInfo book;
    book.name = fs::path(fileName).stem().string();
    book.id = std::string(kOwnBookPrefix) + book.name;
    book.file = fileName;
    book.folder = folder.string();
    book.level = kOwnBookLevel;
    book.total = countWordLines(text);
    return book;
}

BookRegistry scanOwnBooks(const fs::path& folder) {
    BookRegistry registry;
    forEachCountedList(folder, ListFolder::Own,
                       [&](const fs::path& path, const std::string&, std::uint64_t total) {
                           BookInfo book = ownBook(folder, path.filename().string(), "");
                           book.total = total;
                           registry.push_back(std::move(book));
                       });
    sortById(registry);
    return registry;
}

bool isListFileName(std::string_view name) {
    constexpr std::string_view kExt = ".txt";
    return name.size() > kExt.size() && name.ends_with(kExt) &&
           name.find('/') == std::string_view::npos;
}

const BookInfo* findBook(const BookRegistry& registry, std::string_view id) {
    for (const BookInfo& book : registry) {
        if (book.id == id) return &book;
    }
    return nullptr;
}

std::string bookDisplayName(std::string_view text, const std::string& id) {
    text = withoutBom(text);
    const std::string_view first = text.substr(0, text.find_first_of("\r\n"));
    if (first.empty() || first.front() != '#') return id;
    const auto space = first.find(' ');
    if (space == std::string_view::npos) return id;
    return std::string(first.substr(space + 1));
}

std::string bookLevel(std::string_view id) {
    if (id == "primary") return "启蒙";
    if (id == "middle") return "义务教育";
    if (id == "high") return "高考";
    if (id == "cet4") return "大学基础";
    if (id == "cet6") return "大学进阶";
    // The exam lists are named in Chinese as often as by their romanised ids.
    if (id == "kaoyan" || id == "考研") return "深造";
    if (id == "gre" || id == "toefl" || id == "ielts" || id == "托福" || id == "雅思") {
        return "留学考试";
    }
    if (id.starts_with("人教小学")) return "小学";
    if (id.starts_with("人教初中")) return "初中";
    if (id.starts_with("人教高中")) return "高中";
    return "通用";
}

std::uint64_t countWordLines(std::string_view text) {
    std::uint64_t count = 0;
    forEachLine(text, [&](std::string_view line) {
        count += isWordLine(line) && !isUnusableWordLine(line) ? 1 : 0;
    });
    return count;
}

}  // namespace quillmere
