/*
 * Checks how a word list's text becomes entries, from the single line up to the whole file.
 * parseWordLine is compared with a table of lines and the exact fields they must give.
 * loadWordList is then run on list files written to a temporary folder, where only the spellings,
 * their order and the book's id are compared. A last test gives the same file name two contents,
 * on disk and in the VirtualFS, to fix which one is read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/virtual_fs.h"
#include "library//word_list.h"
#include "temp_dir.h"

namespace quillmere {
namespace {

using testing_support::TempDir;
using testing_support::WriteFile;

TEST(WordListTest, ParsesColumnsAndSensesAsTheyStand) {
    struct Case {
        std::string line;
        WordEntry entry;
    };
    // Column two is split at its first "::" only, so "a::b::c" gives "a" and "b::c"; without a
    // separator the whole column becomes the third field. Later columns stay unsplit, as "p::y"
    // shows, and a sixth column is dropped. Nothing is trimmed here: a trailing space or CR stays
    // in its field.
    const Case cases[] = {
        {"kettle\tn::M1¦v::M2\tkettle drum::M3¦fish kettle::M4",
         {"kettle", "n", "M1¦v::M2", "kettle drum::M3¦fish kettle::M4", "", ""}},
        {"alone", {"alone", "", "", "", "", ""}},
        {"\tn::x", {"", "n", "x", "", "", ""}},
        {"w\tn::", {"w", "n", "", "", "", ""}},
        {"w\t::苹果", {"w", "", "苹果", "", "", ""}},
        {"w\ta::b::c", {"w", "a", "b::c", "", "", ""}},
        {"w\tno separator", {"w", "", "no separator", "", "", ""}},
        {"w\t:", {"w", "", ":", "", "", ""}},
        {"w\t::", {"w", "", "", "", "", ""}},
        {"w\tn::x\tp::y\tfourth\tfifth\tsixth", {"w", "n", "x", "p::y", "fourth", "fifth"}},
        // The phonetic column: present, empty, absent.
        {"aim\tn::目标\t\t/eɪm/", {"aim", "n", "目标", "", "/eɪm/", ""}},
        {"aim\tn::目标\t\t", {"aim", "n", "目标", "", "", ""}},
        {"aim\tn::目标\t", {"aim", "n", "目标", "", "", ""}},
        {"w\tn::x\t", {"w", "n", "x", "", "", ""}},
        {"w\t\tphr", {"w", "", "", "phr", "", ""}},
        {"apple \tn::x", {"apple ", "n", "x", "", "", ""}},
        {" #not a comment", {" #not a comment", "", "", "", "", ""}},
        {"w\tn::x\r", {"w", "n", "x\r", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(parseWordLine(c.line), c.entry);
    }
}

// Keeps order and duplicates, so a repeated spelling such as "a", "b", "a" is checked entry by
// entry.
std::vector<std::string> Spellings(const ActiveBook& book) {
    std::vector<std::string> out;
    for (const auto& e : book.entries) out.push_back(e.spelling);
    return out;
}

TEST(WordListTest, LoadsLinesInFileOrder) {
    TempDir dir;
    struct Case {
        std::string text;
        std::vector<std::string> spellings;  // empty: the load fails
    };
    // Skipped lines do not fail a load as long as one usable word remains. The text with a NUL
    // byte passes its length, 21, because a plain C string would end at that byte.
    const Case cases[] = {
        {"# Header\r\na\tn::x\r\n\r\n# comment\r\nb\r\na\tv::y\r\n", {"a", "b", "a"}},
        {"a\nlast-without-lf", {"a", "last-without-lf"}},
        {"a\n", {"a"}},
        // Odd files as editors and other programs leave them.
        {"a\r\r\n", {"a"}},                   // CR, then CR LF: two line ends
        {"a\rb\rc", {"a", "b", "c"}},         // CR only
        {"\xEF\xBB\xBF# Title\nb\n", {"b"}},  // the BOM does not hide the header
        {"\xEF\xBB\xBF"
         "first\n",
         {"first"}},
        {std::string("ok\nn\0ul\nbell\x07\n\x7f\nfine\n", 21),
         {"ok", "fine"}},  // control characters
        {std::string(64, 'a') + "\n" + std::string(65, 'b') + "\tn::x\n",
         {std::string(64, 'a')}},                               // spellings over 64 bytes
        {std::string(10 << 20, 'x') + "\nshort\n", {"short"}},  // a runaway line
        {" #x\n", {" #x"}},
        {"", {}},
        {"\n\r\n# only\n\tn::tab-led\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WriteFile(dir.path() / "list.txt", c.text);
        // Nothing is added to this VirtualFS, so the text must come from the disk.
        nimbra::VirtualFS vfs;
        const auto book = loadWordList((dir.path() / "list.txt").string(), "given-id", vfs);
        if (c.spellings.empty()) {
            EXPECT_FALSE(book.has_value());
        } else {
            // ASSERT leaves the test on failure, before the empty optional would be dereferenced
            // below.
            ASSERT_TRUE(book.has_value());
            EXPECT_EQ(book->id, "given-id");
            EXPECT_EQ(Spellings(*book), c.spellings);
        }
    }
    nimbra::VirtualFS vfs;
    EXPECT_FALSE(loadWordList((dir.path() / "missing.txt").string(), "x", vfs).has_value());
}

TEST(WordListTest, VirtualFsCopyWinsOverTheFileOnDisk) {
    TempDir dir;
    WriteFile(dir.path() / "托福.txt", "disk\n");
    nimbra::VirtualFS vfs;
    vfs.Add("/words/托福.txt", "memory\n", "");
    const auto book = loadWordList((dir.path() / "托福.txt").string(), "托福", vfs);
    ASSERT_TRUE(book.has_value());
    EXPECT_EQ(Spellings(*book), std::vector<std::string>{"memory"});
    // The folder differs from the one added, so the match rests on the file name, which must also
    // be found after backslashes.
    EXPECT_EQ(readWordListText("C:\\words\\托福.txt", vfs), "memory\n");
}

}  // namespace
}  // namespace quillmere
