/*
 * Writes small word lists into a temporary folder or a virtual file system and checks which ones
 * the scan turns into books, and with what name, level and word count. The helpers behind a
 * registry entry, bookDisplayName, bookLevel and countWordLines, are also tested directly on
 * tables of text. The last test covers the learner's own lists, whose counts are kept in an index
 * file beside them. It is one running story: its steps share a folder and an index, so their order
 * matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "host/virtual_fs.h"
#include "library//book_registry.h"
#include "library/list_index.h"
#include "temp_dir.h"

namespace quillmere {
namespace {

using testing_support::TempDir;
using testing_support::WriteFile;

// Keeps the registry's order, so comparing the result checks the sorting as well as the selection.
std::vector<std::string> Ids(const BookRegistry& registry) {
    std::vector<std::string> ids;
    for (const auto& b : registry) ids.push_back(b.id);
    return ids;
}

TEST(BookRegistryTest, ListsTxtFilesOfTheFolderInByteOrder) {
    TempDir dir;
    const auto d = dir.path();
    WriteFile(d / "alpha.txt", "a\n");
    WriteFile(d / "Zeta.txt", "z\n");
    WriteFile(d / "托福.txt", "t\n");
    // From here on nothing may become a book: the extension is matched by case, a bare .txt has no
    // id, subfolders are not searched, and a directory is no list even when its name ends in .txt.
    WriteFile(d / "notes.TXT", "x\n");
    WriteFile(d / "readme.md", "x\n");
    WriteFile(d / ".txt", "x\n");
    WriteFile(d / "sub" / "inner.txt", "x\n");
    WriteFile(d / "bad\xFFname.txt", "x\n");  // not UTF-8: could not be shown or asked for
    std::filesystem::create_directories(d / "folder.txt");
    nimbra::VirtualFS vfs;
    // The virtual file system is empty here, so the books come from the folder.
    const auto registry = scanBooks(d.string(), vfs);
    // Byte order puts Z (0x5A) before a (0x61), and both before 托, whose UTF-8 form starts with
    // 0xE6.
    EXPECT_EQ(Ids(registry), (std::vector<std::string>{"Zeta", "alpha", "托福"}));
    EXPECT_EQ(registry[2].file, "托福.txt");
    EXPECT_EQ(registry[2].total, 1u);

    // A folder that does not exist gives an empty registry, not an exception.
    EXPECT_TRUE(scanBooks((d / "absent").string(), vfs).empty());
}

TEST(BookRegistryTest, EmbeddedListsComeBeforeTheFolder) {
    TempDir dir;
    WriteFile(dir.path() / "disk.txt", "a\n");
    nimbra::VirtualFS vfs;
    vfs.Add("/words/mem.txt", "# Memory book\nw\n", "");
    vfs.Add("/words/skip.TXT", "w\n", "");
    vfs.Add("/words/.txt", "w\n", "");
    vfs.Add("/other/x.txt", "w\n", "");
    const auto registry = scanBooks(dir.path().string(), vfs);
    // disk.txt is not among the two: once embedded lists are found, the folder adds nothing.
    // skip.TXT fails on its extension and /other/x.txt on its directory.
    ASSERT_EQ(registry.size(), 2u);
    // Unlike on disk, an embedded .txt is accepted with an empty id, and its name falls back to
    // that same empty id.
    EXPECT_EQ(registry[0], (BookInfo{"", ".txt", "", "通用", 1, ""}));
    EXPECT_EQ(registry[1], (BookInfo{"mem", "mem.txt", "Memory book", "通用", 1, ""}));
}

TEST(BookRegistryTest, DisplayNameComesFromAHeaderOnTheFirstLineOnly) {
    // A header is a hash and exactly one space: "#Core" falls back to the id, "#  two" keeps its
    // second space, and "# " alone gives an empty name, not the id. The line may end in LF, CRLF,
    // a lone CR or the end of the text, and a leading byte order mark is skipped.
    const std::pair<std::string, std::string> cases[] = {
        {"# Core words\nw\n", "Core words"},
        {"# Core words\r\nw\n", "Core words"},
        {"#Core\nw\n", "id"},
        {"# \nw\n", ""},
        {"#  two\n", " two"},
        {"\n# Late header\nw\n", "id"},
        {"w\n", "id"},
        {"", "id"},
        {"# 四级 CET-4", "四级 CET-4"},
        {"\xEF\xBB\xBF# After a BOM\nw\n", "After a BOM"},
        {"# Old Mac\rw\r", "Old Mac"},
    };
    for (const auto& [text, name] : cases) EXPECT_EQ(bookDisplayName(text, "id"), name) << text;
}

TEST(BookRegistryTest, LevelsByExactIdOrPrefix) {
    // Ids are compared by case, so Cet6 and GRE get the fallback 通用, as the empty id does. A
    // longer id such as 人教小学三年级 gets its level from how it begins.
    const std::pair<std::string, std::string> cases[] = {
        {"primary", "启蒙"},        {"middle", "义务教育"}, {"high", "高考"},
        {"cet4", "大学基础"},       {"cet6", "大学进阶"},   {"Cet6", "通用"},
        {"kaoyan", "深造"},         {"gre", "留学考试"},    {"GRE", "通用"},
        {"toefl", "留学考试"},      {"ielts", "留学考试"},  {"考研", "深造"},
        {"托福", "留学考试"},       {"雅思", "留学考试"},   {"人教小学三年级", "小学"},
        {"人教初中七年级", "初中"}, {"人教高中", "高中"},   {"", "通用"},
    };
    for (const auto& [id, level] : cases) EXPECT_EQ(bookLevel(id), level) << id;
}

TEST(BookRegistryTest, CountsWordLinesLikeTheLoaderSplitsThem) {
    // Counted are a, the indented b and the final d, which has no line end. The two header lines
    // and the blank one are not.
    EXPECT_EQ(countWordLines("# h\r\na\r\n\tb\n\r\n# c\nd"), 3u);
    EXPECT_EQ(countWordLines(""), 0u);
    EXPECT_EQ(countWordLines("\n\n"), 0u);
    // Only a and b count: a line with a control character and one of 65 characters are left out.
    // The literal is split after \x01 because b, a and d are hex digits and would be read as part
    // of the escape.
    EXPECT_EQ(countWordLines("a\rb\r\x01"
                             "bad\r" +
                             std::string(65, 'x') + "\r"),
              2u);
}

// A miss, whether through case or a trailing space, gives a null pointer, so callers have to test
// the result.
TEST(BookRegistryTest, FindBookIsExact) {
    const BookRegistry registry = {{"cet4", "cet4.txt", "cet4", "大学基础", 1, ""}};
    EXPECT_NE(findBook(registry, "cet4"), nullptr);
    EXPECT_EQ(findBook(registry, "CET4"), nullptr);
    EXPECT_EQ(findBook(registry, "cet4 "), nullptr);
}

// The learner's own lists are counted once: later starts take each count from the index while
// the file is unchanged, and count again a list that changed; the index follows the folder.
TEST(BookRegistryTest, OwnListCountsComeFromTheIndexWhileTheFilesAreUnchanged) {
    TempDir dir;
    const auto d = dir.path();
    WriteFile(d / "Unit 1.txt", "a\nb\n");
    WriteFile(d / "Unit 2.txt", "c\n");
    // Each call scans the folder afresh and also leaves the index up to date, so calling it is a
    // step of the test and not just a reading.
    const auto totals = [&] {
        std::vector<std::pair<std::string, std::uint64_t>> out;
        for (const BookInfo& b : scanOwnBooks(d)) out.emplace_back(b.name, b.total);
        return out;
    };
    using Totals = std::vector<std::pair<std::string, std::uint64_t>>;
    // Changes the first match only. If the text to replace is absent the test fails here, so a
    // case cannot pass with an index it never altered.
    const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        const auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << text;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    EXPECT_EQ(totals(), (Totals{{"Unit 1", 2}, {"Unit 2", 1}}));
    const auto index = d / kListIndexName;
    ASSERT_TRUE(std::filesystem::exists(index));

    // An index that says otherwise for an unchanged file is believed: the file is not read.
    std::string text = testing_support::ReadFile(index);
    const auto at = text.find("\"total\":2");
    ASSERT_NE(at, std::string::npos) << text;
    // 9 is the length of "total":2 with its quotes, so just that count is swapped.
    WriteFile(index, text.replace(at, 9, "\"total\":7"));
    EXPECT_EQ(totals(), (Totals{{"Unit 1", 7}, {"Unit 2", 1}}));

    struct Case {
        const char* what;
        std::function<void()> change;
        Totals expected;
    };
    // The cases run in this order on the same folder, each starting from the files and index the
    // one before it left.
    const Case cases[] = {
        {"a list changed",
         [&] { WriteFile(d / "Unit 1.txt", "a\nb\nc\n"); },
         {{"Unit 1", 3}, {"Unit 2", 1}}},
        {"a list removed and one added",
         [&] {
             std::filesystem::remove(d / "Unit 2.txt");
             WriteFile(d / "Unit 3.txt", "x\ny\n");
         },
         {{"Unit 1", 3}, {"Unit 3", 2}}},
        {"a damaged index",
         [&] { WriteFile(index, "{\"lists\": 5"); },
         {{"Unit 1", 3}, {"Unit 3", 2}}},
        // Counts no list has are not believed, never converted: those lists are counted again.
        {"a count far out of range",
         [&] {
             // The count 3 is Unit 1's, written to the index by the scans of the earlier cases.
             WriteFile(index, replaced(testing_support::ReadFile(index), "\"total\":3",
                                       "\"total\":1e308"));
         },
         {{"Unit 1", 3}, {"Unit 3", 2}}},
        {"a negative count",
         [&] {
             // Only Unit 3 has the count 2 at this point, so the negative number lands on its
             // entry.
             WriteFile(index,
                       replaced(testing_support::ReadFile(index), "\"total\":2", "\"total\":-1"));
         },
         {{"Unit 1", 3}, {"Unit 3", 2}}},
        {"no index", [&] { std::filesystem::remove(index); }, {{"Unit 1", 3}, {"Unit 3", 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        EXPECT_EQ(totals(), c.expected);
        EXPECT_EQ(totals(), c.expected);  // and the same again from the index it left
        // The index names the lists there are, and no other.
        const std::string kept = testing_support::ReadFile(index);
        // A plain text search is enough, since none of the three names is contained in another.
        // Unit 2 must be gone from the index once its file is removed.
        for (const char* name : {"Unit 1", "Unit 2", "Unit 3"}) {
            const bool listed = std::find_if(c.expected.begin(), c.expected.end(), [&](auto& t) {
                                    return t.first == name;
                                }) != c.expected.end();
            EXPECT_EQ(kept.find(name) != std::string::npos, listed) << name;
        }
    }
}

}  // namespace
}  // namespace quillmere
