// A learner's file as a word list: every format and encoding taken, everything else refused
// with a reason and never guessed at.
#include <gtest/gtest.h>

#include <stdexcept>

#include "library/word_import.h"

namespace quillmere {
namespace {

std::string Utf16(const std::u16string& text, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t c : text) {
        const char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
        out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return out;
}

struct Word {
    std::string spelling, pos, meaning;
    bool operator==(const Word&) const = default;
};

std::vector<Word> Words(const ImportedList& list) {
    std::vector<Word> out;
    for (const WordEntry& e : list.entries) out.push_back({e.spelling, e.pos, e.meaning});
    return out;
}

TEST(WordImportTest, FormatsAndEncodings) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string encoding;
        std::vector<Word> words;
        std::size_t skipped;
    };
    const Case cases[] = {
        {"plain list, LF", "apple\nbanana\n", "UTF-8", {{"apple", "", ""}, {"banana", "", ""}}, 0},
        {"plain list, CR LF, BOM, blanks and a title",
         "\xEF\xBB\xBF# Unit 1\r\n\r\n  apple  \r\nice cream\r\n",
         "UTF-8",
         {{"apple", "", ""}, {"ice cream", "", ""}},
         0},
        {"old Mac line ends", "apple\rbanana", "UTF-8", {{"apple", "", ""}, {"banana", "", ""}}, 0},
        {"own format",
         "# 我的\napple\tn::苹果\tapple pie::苹果派\t/ˈæpl/\nrun\tv::跑¦n::跑步\n",
         "UTF-8",
         {{"apple", "n", "苹果"}, {"run", "v", "跑¦n::跑步"}},
         0},
        {"word TAB meaning with a heading",
         "单词\t释义\napple\t苹果\n",
         "UTF-8",
         {{"apple", "", "苹果"}},
         0},
        {"CSV with quotes and a heading",
         "word,meaning\napple,苹果\n\"banana\",\"香蕉, 芭蕉\"\n\"say \"\"hi\"\"\",x\n",
         "UTF-8",
         {{"apple", "", "苹果"}, {"banana", "", "香蕉, 芭蕉"}},
         1},
        {"duplicates once, lines without a word skipped",
         "apple\n苹果\napple\n123\nx\ty\n",
         "UTF-8",
         {{"apple", "", ""}, {"x", "", "y"}},
         2},
        {"UTF-16LE with BOM",
         Utf16(u"apple\t苹果\r\nbanana\r\n", false),
         "UTF-16LE",
         {{"apple", "", "苹果"}, {"banana", "", ""}},
         0},
        {"UTF-16BE with BOM", Utf16(u"apple,苹果\n", true), "UTF-16BE", {{"apple", "", "苹果"}}, 0},
        // "苹果" in GB18030 (and GBK): not UTF-8, so converted, and said so.
        {"GB18030", "apple\t\xC6\xBB\xB9\xFB\n", "GB18030", {{"apple", "", "苹果"}}, 0},
        {"a word too long to practise",
         "apple\n" + std::string(65, 'a') + "\n",
         "UTF-8",
         {{"apple", "", ""}},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ImportedList list = parseImportedList(c.bytes);
        EXPECT_EQ(list.encoding, c.encoding);
        EXPECT_EQ(Words(list), c.words);
        EXPECT_EQ(list.skipped, c.skipped);
    }
    const ImportedList own = parseImportedList("apple\tn::苹果\tapple pie::苹果派\t/ˈæpl/\n");
    EXPECT_EQ(own.entries[0].phrases, "apple pie::苹果派");
    EXPECT_EQ(own.entries[0].phonetic, "/ˈæpl/");
}

TEST(WordImportTest, BadFilesAreRefusedWithAReason) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"empty", "", "文件是空的"},
        {"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "二进制文件"},
        {"UTF-16 without a BOM", std::string("a\0p\0p\0", 6), "二进制文件"},
        {"broken UTF-16", "\xFF\xFE\x61\x00\x62", "不是有效的 UTF-16"},
        {"no encoding of ours", "apple \x80\xFF\xFE\x81\n", "无法识别文件的编码"},
        {"no word lines", "# title\n\n苹果\n12345\n", "没有可用的单词行"},
        {"only a heading", "word,meaning\n", "没有可用的单词行"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            parseImportedList(c.bytes);
            ADD_FAILURE() << "taken";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
}

TEST(WordImportTest, WrittenListReadsBackAndNamesStayInTheirFolder) {
    const std::vector<WordEntry> entries = {{"apple", "n", "苹果\t红色的", "", "/ˈæpl/"},
                                            {"run", "", "", "", ""}};
    EXPECT_EQ(formatWordList("Unit\n1", entries),
              "# Unit 1\napple\tn::苹果 红色的\t\t/ˈæpl/\nrun\n");
    const ImportedList back = parseImportedList(formatWordList("Unit", entries));
    EXPECT_EQ(back.entries[0].meaning, "苹果 红色的");
    EXPECT_EQ(back.entries[0].phonetic, "/ˈæpl/");

    struct Case {
        std::string file, name;
    };
    const Case names[] = {
        {"/home/a/Unit 3.txt", "Unit 3"},
        {"C:\\lists\\四级.csv", "四级"},
        {"../../etc/passwd", "passwd"},
        {"..", "我的词库"},
        {".hidden.txt", "hidden"},
        {"a\x01\x1f/b:c.txt", "bc"},
        {"", "我的词库"},
        {std::string(255, 'x') + ".txt", std::string(80, 'x')},
        {std::string(100, '\xE5') + ".txt", ""},  // not UTF-8: repaired, then cut whole
    };
    for (const Case& c : names) {
        const std::string name = bookNameFromFile(c.file);
        if (!c.name.empty()) {
            EXPECT_EQ(name, c.name) << c.file;
        }
        EXPECT_LE(name.size(), 80u);
        EXPECT_EQ(name.find('/'), std::string::npos);
        EXPECT_NE(name.front(), '.');
    }
}

}  // namespace
}  // namespace quillmere
