// A learner's file as a word list: every format and encoding taken, everything else refused
// with a reason and never guessed at.
#include <gtest/gtest.h>

#include <iconv.h>

#include <ostream>
#include <stdexcept>

#include "library/anki_text.h"
#include "library/list_export.h"
#include "library/list_text.h"
#include "library/word_import.h"

namespace quillmere {
namespace {

// Writes the byte-order mark, then splits each 16-bit unit into two bytes in the chosen order. 'a'
// (0x0061) becomes 00 61 big-endian and 61 00 little-endian.
std::string Utf16(const std::u16string& text, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t c : text) {
        const char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
        // The braces pick the character-list constructor, so a zero byte is kept as a character;
        // each ASCII letter has one.
        out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return out;
}

// Holds just the fields the first table compares; the defaulted == lets EXPECT_EQ compare whole
// vectors. Phrases and phonetics are left out, so a check on them has to read the entry itself.
struct Word {
    std::string spelling, pos, meaning;
    bool operator==(const Word&) const = default;
};

// Keeps the entries in list order, so a parser that finds the right words in another order fails
// too.
std::vector<Word> Words(const ImportedList& list) {
    std::vector<Word> out;
    for (const WordEntry& e : list.entries) out.push_back({e.spelling, e.pos, e.meaning});
    return out;
}

// Each row is parsed from raw bytes and checked three ways: the encoding reported, the words, and
// how many lines were refused.
TEST(WordImportTest, FormatsAndEncodings) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string encoding;
        std::vector<Word> words;
        // Lines refused as words. Blank lines, a "#" title and a recognised heading don't count.
        // In the duplicates row 苹果, the second apple and 123 make 3, while "x TAB y" is a word
        // with a meaning.
        std::size_t skipped;
    };
    // In our own format a single sense is split into pos and meaning, but with several only the
    // first gives up its pos: "v::跑¦n::跑步" becomes pos "v" and meaning "跑¦n::跑步". The 65-letter
    // word is one byte past the longest allowed.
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
         3},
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
    // The table can't see the third and fourth columns of our own format, so the phrases and the
    // phonetic are checked here.
    const ImportedList own = parseImportedList("apple\tn::苹果\tapple pie::苹果派\t/ˈæpl/\n");
    EXPECT_EQ(own.entries[0].phrases, "apple pie::苹果派");
    EXPECT_EQ(own.entries[0].phonetic, "/ˈæpl/");
}

// A text in an encoding, through iconv as the files' makers would have saved it.
std::string Encoded(const std::string& utf8, const char* to) {
    const iconv_t cd = iconv_open(to, "UTF-8");
    // Room for four output bytes for each input byte, plus four, so the single iconv call below
    // doesn't run out of space.
    std::string in = utf8, out(utf8.size() * 4 + 4, '\0');
    // iconv moves these pointers forward and lowers both counts as it converts, so they are kept
    // apart from the strings themselves.
    char* src = in.data();
    char* dst = out.data();
    std::size_t inLeft = in.size(), outLeft = out.size();
    iconv(cd, &src, &inLeft, &dst, &outLeft);
    iconv_close(cd);
    // outLeft is now the unused part of the buffer. "a\n" to UTF-16LE starts with 12 bytes, writes
    // 4 and leaves 8, so the result is cut to 4.
    out.resize(out.size() - outLeft);
    // With the byte order named in the encoding, iconv writes no mark of its own. The importer
    // needs one: UTF-16 without it is refused as binary, as BadFilesAreRefusedWithAReason checks.
    return std::string(to) == "UTF-16LE" ? "\xFF\xFE" + out : out;
}

// Word's fields plus phonetic and example, for layouts that carry them. Phrases are not compared
// here.
struct Entry {
    std::string spelling, pos, meaning, phonetic, example;
    bool operator==(const Entry&) const = default;
};

// GoogleTest finds this by argument type, so it has to stay in Entry's namespace. It makes a
// failed comparison print readable fields.
void PrintTo(const Entry& e, std::ostream* os) {
    *os << e.spelling << " | " << e.pos << " | " << e.meaning << " | " << e.phonetic << " | "
        << e.example;
}

// Every text is tried in up to three encodings and must give the same entries each time with no
// line skipped, so the layout is recognised after decoding and doesn't depend on the bytes.
TEST(WordImportTest, ListsAsTeachersAndFlashcardProgramsWriteThem) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<Entry> entries;
        // The columns the importer should report. Left empty it means "not checked", not "none
        // expected".
        std::vector<std::string> columns;
    };
    // Shared by the rows that write the same two words in different layouts. The part of speech
    // loses its closing dot: "v." is kept as "v".
    const std::vector<Entry> abandon = {{"abandon", "v", "放弃；抛弃", "", ""},
                                        {"ability", "n", "能力", "", ""}};
    // A later part of speech in a line starts a new sense: "n. 目标；靶子 v. 瞄准" gives pos "n" and
    // meaning "目标；靶子¦v::瞄准". Joined ones stay together and lose just the last dot, so "vt.&vi."
    // becomes "vt.&vi".
    const Case cases[] = {
        {"Excel CSV with 序号,单词,词性,释义",
         "序号,单词,词性,释义\r\n1,abandon,v.,放弃；抛弃\r\n2,ability,n.,能力\r\n",
         abandon,
         {"单词", "词性", "释义"}},
        {"the same without 序号, columns in another order",
         "释义,单词,词性\r\n放弃；抛弃,abandon,v.\r\n能力,ability,n.\r\n",
         abandon,
         {"释义", "单词", "词性"}},
        {"numbered lines", "1. abandon v. 放弃；抛弃\n2) ability n. 能力\n", abandon, {}},
        {"other numberings", "1、abandon v.放弃；抛弃\n（2）ability  n. 能力\n", abandon, {}},
        {"unnumbered lines", "abandon v. 放弃；抛弃\nability n.能力\n", abandon, {}},
        {"word and meaning",
         "abandon 放弃\nability:能力\n",
         {{"abandon", "", "放弃", "", ""}, {"ability", "", "能力", "", ""}},
         {}},
        {"phonetics and several parts of speech",
         "aim /eɪm/ n. 目标；靶子 v. 瞄准\nabandon [əˈbændən] vt.&vi. 放弃\n",
         {{"aim", "n", "目标；靶子¦v::瞄准", "/eɪm/", ""},
          {"abandon", "vt.&vi", "放弃", "[əˈbændən]", ""}},
         {"单词", "词性", "音标", "释义"}},
        {"phrases kept whole, curly quotes and full-width letters folded",
         "look forward to 盼望\nrock ’n’ roll 摇滚乐\nｅｍａｉｌ 电子邮件\n",
         {{"look forward to", "", "盼望", "", ""},
          {"rock 'n' roll", "", "摇滚乐", "", ""},
          {"email", "", "电子邮件", "", ""}},
         {}},
        {"a flashcard export: HTML, entities, an example in the meaning",
         "abandon\t<div>v. 放弃&nbsp;&amp; 抛弃</div><div>He <b>abandoned</b> the car.</div>\n"
         "ability\tn. 能力<br>the ability to read 阅读能力\n",
         {{"abandon", "v", "放弃 & 抛弃", "", "He abandoned the car."},
          {"ability", "n", "能力", "", "the ability to read 阅读能力"}},
         {"单词", "词性", "释义", "例句"}},
        {"an example column under an English heading",
         "Word\tPhonetic\tMeaning\tExample\nabandon\t/əˈbændən/\tv. 放弃\tDon't abandon hope.\n",
         {{"abandon", "v", "放弃", "/əˈbændən/", "Don't abandon hope."}},
         {"单词", "音标", "释义", "例句"}},
        {"a web page's tags before and after a word",
         "【高频】abandon v. 放弃；抛弃\n1. 〔真题〕 ability n. 能力 【高频】\n",
         abandon,
         {}},
        {"accents typed without them, capitals that begin a meaning",
         "café 咖啡馆\nT-shirt T恤衫\nice cream冰淇淋\nX-ray X光\n",
         {{"cafe", "", "咖啡馆", "", ""},
          {"T-shirt", "", "T恤衫", "", ""},
          {"ice cream", "", "冰淇淋", "", ""},
          {"X-ray", "", "X光", "", ""}},
         {}},
        {"a comma in a free line's meaning",
         "abandon v. 放弃, 抛弃\n",
         {{"abandon", "v", "放弃, 抛弃", "", ""}},
         {}},
    };
    for (const Case& c : cases) {
        for (const char* encoding : {"UTF-8", "GB18030", "UTF-16LE"}) {
            SCOPED_TRACE(std::string(c.name) + " in " + encoding);
            // Only these two phonetic letters are looked for. A new row whose phonetics hold
            // neither would still go through the GB18030 pass.
            const bool unencodable =
                std::string(encoding) == "GB18030" &&
                (c.text.find("ˈ") != std::string::npos || c.text.find("ɪ") != std::string::npos);
            if (unencodable) continue;  // IPA has no GBK form
            const ImportedList list = parseImportedList(Encoded(c.text, encoding));
            std::vector<Entry> got;
            for (const WordEntry& e : list.entries)
                got.push_back({e.spelling, e.pos, e.meaning, e.phonetic, e.example});
            EXPECT_EQ(got, c.entries);
            EXPECT_EQ(list.skipped, 0u);
            if (!c.columns.empty()) {
                EXPECT_EQ(list.columns, c.columns);
            }
        }
    }
}

TEST(WordImportTest, SkippedLinesSayWhichAndWhy) {
    const ImportedList list = parseImportedList(
        "单词,释义\napple,苹果\n苹果,apple?\n\"say \"\"hi\"\"\",x\napple,又一个\n" +
        std::string(70, 'a') + ",长\n");
    // Must stop the test on failure, since the loop below indexes four lines.
    ASSERT_EQ(list.skippedLines.size(), 4u);
    EXPECT_EQ(list.skipped, 4u);
    const std::pair<std::size_t, std::string> expected[] = {{3, "没有英文单词"},
                                                            {4, "单词里有无法输入的字符"},
                                                            {5, "与第 2 行的单词重复"},
                                                            {6, "单词太长（超过 64 字节）"}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(list.skippedLines[i].line, expected[i].first);
        EXPECT_EQ(list.skippedLines[i].why, expected[i].second);
    }
    // A free line names what is wrong with it, not a reason of a table's.
    const ImportedList free = parseImportedList("apple 苹果\n放弃 abandon\n——\n");
    // "apple 苹果" is taken. "放弃 abandon" does hold an English word, only not at the start, so its
    // reason differs from that of the dashes, which hold none.
    ASSERT_EQ(free.skippedLines.size(), 2u);
    EXPECT_EQ(free.skippedLines[0].why, "英文单词不在行首");
    EXPECT_EQ(free.skippedLines[1].why, "没有英文单词");
    // The text kept is the whole line as written, not just the cell that was refused.
    EXPECT_EQ(list.skippedLines[0].text, "苹果,apple?");
}

TEST(WordImportTest, SpreadsheetRowsFollowTheSameRules) {
    // The first row is the heading and the empty row yields no entry. A line break inside a cell
    // separates senses, so "v. 放弃\n抛弃" is read as "放弃¦抛弃".
    const SheetRows rows = {{"编号", "英文单词", "中文释义", "备注"},
                            {"1", "abandon", "v. 放弃\n抛弃", "x"},
                            {},
                            {"2", "ability", "n. 能力", ""}};
    const ImportedList list = parseImportedRows(rows);
    // Rows arrive already decoded, so the kind of file stands where a text's encoding would; with
    // no kind given it is xlsx.
    EXPECT_EQ(list.encoding, "xlsx");
    ASSERT_EQ(list.entries.size(), 2u);
    EXPECT_EQ(list.entries[0].meaning, "放弃¦抛弃");
    EXPECT_EQ(list.entries[1].pos, "n");
    // Headings are reported under their standard names: 英文单词 as 单词, 中文释义 as 释义. The numbering
    // column is left out, and a column that isn't understood is listed as unused.
    EXPECT_EQ(list.columns, (std::vector<std::string>{"单词", "释义", "备注（未用）"}));

    // A document: title lines before its table's heading, paragraphs read as lines.
    const SheetRows document = {{"Unit 5 词汇表"},
                                {"（人教版 八年级上册）"},
                                {"单词", "音标", "释义"},
                                {"abandon", "/əˈbændən/", "v. 放弃"},
                                {"2. ability n. 能力"}};
    const ImportedList doc = parseImportedRows(document, ImportKind::Docx);
    EXPECT_EQ(doc.encoding, "docx");
    ASSERT_EQ(doc.entries.size(), 2u);
    EXPECT_EQ(doc.entries[0].phonetic, "/əˈbændən/");
    EXPECT_EQ(doc.entries[1].meaning, "能力");
    // Two title rows come before the heading, yet just one is reported as skipped, and neither
    // becomes an entry.
    ASSERT_EQ(doc.skippedLines.size(), 1u);
    EXPECT_EQ(doc.skippedLines[0].why, "没有英文单词");
}

TEST(WordImportTest, ExportsReadForPeopleAndRunNothingInASpreadsheet) {
    // The first entry has a sense with its own part of speech and one without. The second has
    // cells beginning with "=" and "-", which a spreadsheet would take for formulas.
    const std::vector<WordEntry> entries = {
        {"aim", "n", "目标, 靶子¦v::瞄准¦对准", "", "/eɪm/", "Aim high."},
        {"minus", "", "=HYPERLINK(\"x\")", "", "-1", ""}};
    EXPECT_EQ(readableMeaning(entries[0]), "n. 目标, 靶子；v. 瞄准；对准");
    // An apostrophe goes before a leading "=" or "-" so that the cell stays text, and it is added
    // inside the CSV quotes. Cells with a comma or a quote are quoted, with inner quotes doubled.
    EXPECT_EQ(exportList("T", entries, ExportFormat::Table),
              "\xEF\xBB\xBF单词,音标,释义,例句\r\naim,/eɪm/,\"n. 目标, 靶子；v. 瞄准；对准\",Aim "
              "high.\r\n"
              "minus,'-1,\"'=HYPERLINK(\"\"x\"\")\",\r\n");
    // Plain text runs no formulas, so "=" and "-" stay as they are. An entry without an example
    // gets no 例： label.
    EXPECT_EQ(exportList("T", entries, ExportFormat::Text),
              "# T\r\n\r\n1. aim    /eɪm/  n. 目标, 靶子；v. 瞄准；对准  例：Aim high.\r\n"
              "2. minus  -1     =HYPERLINK(\"x\")\r\n");
    // The error book's export says how often and when each word was missed.
    const std::vector<MissFacts> misses = {{3, "2026-12-30"}, {1, ""}};
    // Misses are matched to entries by position: the first, 3 keys on 2026-12-30, belongs to
    // "aim". Passing them adds the last two columns.
    EXPECT_TRUE(exportList("错词本", entries, ExportFormat::Table, misses)
                    .starts_with("\xEF\xBB\xBF单词,音标,释义,例句,错键,最后出错\r\naim,/eɪm/,"));
    EXPECT_NE(exportList("错词本", entries, ExportFormat::Table, misses)
                  .find(",Aim high.,3,2026-12-30\r\n"),
              std::string::npos);
    EXPECT_NE(exportList("错词本", entries, ExportFormat::Text, misses)
                  .find("例：Aim high.  （错 3 键，2026-12-30）\r\n"),
              std::string::npos);
    // The text reads back as the same words, senses and examples.
    const ImportedList back = parseImportedList(exportList("T", entries, ExportFormat::Text));
    ASSERT_EQ(back.entries.size(), 2u);
    // Not quite the original: ¦ was written as ；, and on reading only a part of speech starts a
    // new sense. So "瞄准¦对准" comes back as "瞄准；对准".
    EXPECT_EQ(back.entries[0].meaning, "目标, 靶子¦v::瞄准；对准");
    EXPECT_EQ(back.entries[0].phonetic, "/eɪm/");
    EXPECT_EQ(back.entries[0].example, "Aim high.");
    // The extension decides, in either case, and a name without one gets the table. The first
    // element is spelled as a pair because it fixes the type of the braced ones after it.
    for (const auto& [name, format] : {std::pair{"a.CSV", ExportFormat::Table},
                                       {"a.txt", ExportFormat::Text},
                                       {"a.tsv", ExportFormat::Own},
                                       {"a", ExportFormat::Table}})
        EXPECT_EQ(exportFormatFor(name), format) << name;
}

TEST(WordImportTest, CellsAreCleanedOfHtmlAndEntities) {
    struct Case {
        const char* cell;
        std::vector<std::string> pieces;
    };
    // Block tags, <br> and line breaks cut a cell into pieces, inline tags just vanish, and empty
    // pieces are dropped. Entities that are unknown, unfinished or no valid character (zero, the
    // surrogate D800) stay as written, as does a "<" that opens no complete tag.
    const Case cases[] = {
        {"<div>放弃</div><div>抛弃</div>", {"放弃", "抛弃"}},
        {"a<br/>b<BR>c<p>d</p>", {"a", "b", "c", "d"}},
        {"<b>bold</b> and <span style=\"x\">span</span>", {"bold and span"}},
        {"&amp;&lt;&gt;&quot;&#39;&#x4E2D;&nbsp;x &hellip;", {"&<>\"'中 x …"}},
        {"&bogus; &#0; &#xD800; &amp", {"&bogus; &#0; &#xD800; &amp"}},
        {"5 < 6 and x <y", {"5 < 6 and x <y"}},
        {"  many \t  spaces\u3000here  ", {"many spaces here"}},
        {"line\r\nbreaks\n\nkept", {"line", "breaks", "kept"}},
        {"<div></div> <br>", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(plainPieces(c.cell), c.pieces) << c.cell;
    EXPECT_EQ(foldToTyped("rock ’n’ roll “Ｈｉ”－ok"), "rock 'n' roll \"Hi\"-ok");
}

TEST(WordImportTest, BadFilesAreRefusedWithAReason) {
    struct Case {
        const char* name;
        std::string bytes;
        // A part of the message, not all of it; the catch below searches for it.
        const char* reason;
    };
    // Rows with zero bytes inside give their length explicitly, or the string would end at the
    // first zero.
    const Case cases[] = {
        {"empty", "", "文件是空的"},
        {"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "二进制文件"},
        {"UTF-16 without a BOM", std::string("a\0p\0p\0", 6), "二进制文件"},
        {"broken UTF-16", "\xFF\xFE\x61\x00\x62", "不是有效的 UTF-16"},
        {"no encoding of ours", "apple \x80\xFF\xFE\x81\n", "无法识别文件的编码"},
        {"no word lines", "# title\n\n苹果\n12345\n", "没有可用的单词行"},
        {"old Excel", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1rest", ".xlsx、.docx 或 CSV"},
        {"only a heading", "word,meaning\n", "没有可用的单词行"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // Either call may refuse the file, so both sit inside the try. A kind other than Text
            // isn't parsed and falls through to the failure below.
            if (importKind(c.bytes) == ImportKind::Text) parseImportedList(c.bytes);
            ADD_FAILURE() << "taken";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
}

TEST(WordImportTest, WrittenListReadsBackAndNamesStayInTheirFolder) {
    const std::vector<WordEntry> entries = {{"apple", "n", "苹果\t红色的", "", "/ˈæpl/", ""},
                                            {"run", "", "", "", "", ""}};
    // Tabs separate columns and line breaks end entries, so either one inside a value is written
    // as a space. Empty phrases still get their tab, which keeps the phonetic in the fourth
    // column, while trailing empty columns are dropped: "run" stands alone.
    EXPECT_EQ(formatWordList("Unit\n1", entries),
              "# Unit 1\napple\tn::苹果 红色的\t\t/ˈæpl/\nrun\n");
    const ImportedList back = parseImportedList(formatWordList("Unit", entries));
    EXPECT_EQ(back.entries[0].meaning, "苹果 红色的");
    EXPECT_EQ(back.entries[0].phonetic, "/ˈæpl/");

    struct Case {
        std::string file, name;
    };
    // Both kinds of slash end a folder, and the extension, leading dots and ":" are dropped. When
    // nothing is left, as with ".." or "", the name falls back to 我的词库.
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
        // An empty expected name means the exact result isn't pinned; the limits below still
        // apply.
        if (!c.name.empty()) {
            EXPECT_EQ(name, c.name) << c.file;
        }
        // The limit is in bytes, not characters.
        EXPECT_LE(name.size(), 80u);
        EXPECT_EQ(name.find('/'), std::string::npos);
        // front() needs a non-empty name, which for "" and ".." comes from the fallback.
        EXPECT_NE(name.front(), '.');
    }
}

}  // namespace
}  // namespace quillmere

namespace quillmere {
namespace {

// A flashcard program's "notes in plain text": its header lines say the separator and which
// column holds the tags; a quoted field may hold tabs and line breaks; sounds are never text.
TEST(WordImportTest, AFlashcardProgramsPlainTextNotes) {
    // Columns are counted from 1, so the tags are the CET6 fields. The second note has a tab
    // inside quotes and a third column that is only a sound; the third has doubled quotes and a
    // line break inside its field.
    const std::string text =
        "#separator:tab\n#html:true\n#tags column:4\n"
        "abandon\tv. 放弃；抛弃\tHe <b>abandoned</b> the car.[sound:abandon_us.mp3]\tCET6 动词\n"
        "\"ability\"\t\"n. 能力\tcapacity\"\t[sound:ability.mp3]\tCET6\n"
        "ambiguous\tadj. 模棱两可的\t\"He said \"\"maybe\"\"\nand left.\"\tCET6 形容词\n";
    const ImportedList list = parseImportedList(text);
    ASSERT_EQ(list.entries.size(), 3u) << list.skipped;
    EXPECT_EQ(list.skipped, 0u);
    const auto meaningOf = [&](std::size_t i) { return list.entries[i].meaning; };
    EXPECT_EQ(list.entries[0].spelling, "abandon");
    EXPECT_EQ(list.entries[0].pos, "v");
    EXPECT_EQ(meaningOf(0), "放弃；抛弃");
    EXPECT_EQ(list.entries[0].example, "He abandoned the car.");
    EXPECT_EQ(list.entries[1].spelling, "ability");
    EXPECT_EQ(list.entries[2].spelling, "ambiguous");
    // The line break inside the quoted field becomes a space, and the doubled quotes become single
    // ones.
    EXPECT_EQ(list.entries[2].example, "He said \"maybe\" and left.");
    for (const WordEntry& e : list.entries) {
        SCOPED_TRACE(e.spelling);
        // Searches the fields where a stray column could end up, so tags or sounds fail the test
        // even in notes whose example isn't checked above.
        for (const std::string& shown : {e.meaning, e.example, e.phrases}) {
            EXPECT_EQ(shown.find("CET6"), std::string::npos) << shown;
            EXPECT_EQ(shown.find("sound:"), std::string::npos) << shown;
        }
    }
    // Without header lines a text is read as ever; an unknown header is no export of that kind.
    EXPECT_FALSE(ankiTextRows("# Unit 1\napple\t苹果\n"));
    EXPECT_FALSE(ankiTextRows("#separator:tab\n#colour:red\napple\t苹果\n"));
    // A sound mark is removed only when its closing bracket is there; an unfinished one stays as
    // text.
    EXPECT_EQ(withoutSounds("a[sound:x.mp3]b[sound:y"), "ab[sound:y");
}

}  // namespace
}  // namespace quillmere
