#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/virtual_fs.h"
#include "library//book_registry.h"
#include "temp_dir.h"

namespace quillmere {
namespace {

using testing_support::TempDir;
using testing_support::WriteFile;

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
    WriteFile(d / "notes.TXT", "x\n");
    WriteFile(d / "readme.md", "x\n");
    WriteFile(d / ".txt", "x\n");
    WriteFile(d / "sub" / "inner.txt", "x\n");
    WriteFile(d / "bad\xFFname.txt", "x\n");  // not UTF-8: could not be shown or asked for
    std::filesystem::create_directories(d / "folder.txt");
    nimbra::VirtualFS vfs;
    const auto registry = scanBooks(d.string(), vfs);
    EXPECT_EQ(Ids(registry), (std::vector<std::string>{"Zeta", "alpha", "托福"}));
    EXPECT_EQ(registry[2].file, "托福.txt");
    EXPECT_EQ(registry[2].total, 1u);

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
    ASSERT_EQ(registry.size(), 2u);
    EXPECT_EQ(registry[0], (BookInfo{"", ".txt", "", "通用", 1, ""}));
    EXPECT_EQ(registry[1], (BookInfo{"mem", "mem.txt", "Memory book", "通用", 1, ""}));
}

TEST(BookRegistryTest, DisplayNameComesFromAHeaderOnTheFirstLineOnly) {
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
    EXPECT_EQ(countWordLines("# h\r\na\r\n\tb\n\r\n# c\nd"), 3u);
    EXPECT_EQ(countWordLines(""), 0u);
    EXPECT_EQ(countWordLines("\n\n"), 0u);
    EXPECT_EQ(countWordLines("a\rb\r\x01"
                             "bad\r" +
                             std::string(65, 'x') + "\r"),
              2u);
}

TEST(BookRegistryTest, FindBookIsExact) {
    const BookRegistry registry = {{"cet4", "cet4.txt", "cet4", "大学基础", 1, ""}};
    EXPECT_NE(findBook(registry, "cet4"), nullptr);
    EXPECT_EQ(findBook(registry, "CET4"), nullptr);
    EXPECT_EQ(findBook(registry, "cet4 "), nullptr);
}

}  // namespace
}  // namespace quillmere
