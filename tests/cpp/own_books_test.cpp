// The learner's own word lists through the bridge: imported into the learner's folder, in the
// library at once and after a restart, never written outside it, removed to removed/.
#include <glib.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zstd.h>
#include <future>

#include "app/speech_route.h"
#include "base/base64.h"
#include "base/zip_io.h"
#include "command_harness.h"
#include "host/resource_response.h"

namespace {

namespace fs = std::filesystem;
using testing_support::CommandHarness;
using testing_support::ReadFile;
using testing_support::Succeeded;
using testing_support::TempDir;
using testing_support::WriteFile;
using Json = nlohmann::json;

class OwnBooksTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteFile(dir.path() / "words" / "cet6.txt", "# Six\nalpha\tn::一\t\t/ˈæl/\nbeta\tn::二\n");
        app =
            std::make_unique<CommandHarness>(dir.path() / "data", (dir.path() / "words").string());
    }
    fs::path in(const std::string& name) const { return dir.path() / "in" / name; }
    fs::path books() const { return dir.path() / "data" / "Quillmere" / "books"; }
    Json import(const fs::path& file, const char* onConflict = "ask") {
        return app->Invoke("book.import", {{"path", file.string()}, {"onConflict", onConflict}});
    }
    Json book(const std::string& id) {
        for (const Json& b : app->Invoke("book.list"))
            if (b["id"] == id) return b;
        return nullptr;
    }
    // Every file under the data folder, relative to it.
    std::vector<std::string> dataFiles() const {
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(dir.path() / "data"))
            out.push_back(fs::relative(e.path(), dir.path() / "data").string());
        std::sort(out.begin(), out.end());
        return out;
    }

    TempDir dir;
    std::unique_ptr<CommandHarness> app;
};

// A list that cannot be moved aside stays, and says so; a name removed a thousand times can
// still be removed and replaced.
TEST_F(OwnBooksTest, RemovalFailuresAreSaidAndNamesNeverRunOut) {
    WriteFile(in("Unit.txt"), "apple\t苹果\n");
    ASSERT_TRUE(Succeeded(import(in("Unit.txt"))));
    // removed/ cannot be made: a link to nowhere stands in its place.
    fs::create_symlink(dir.path() / "nowhere" / "removed", books() / "removed");
    const Json refused = app->Invoke("book.remove", {{"id", "custom:Unit"}});
    EXPECT_FALSE(Succeeded(refused));
    EXPECT_NE(refused["error"].get<std::string>().find("无法移走词库文件"), std::string::npos);
    EXPECT_TRUE(fs::exists(books() / "Unit.txt"));
    EXPECT_FALSE(Succeeded(import(in("Unit.txt"), "replace")));  // the old one cannot be kept
    EXPECT_TRUE(fs::exists(books() / "Unit.txt"));
    EXPECT_FALSE(fs::exists(books() / "Unit.txt.importing"));

    fs::remove(books() / "removed");
    WriteFile(books() / "removed" / "Unit.txt", "old");
    for (int n = 2; n <= 1000; ++n)
        WriteFile(books() / "removed" / ("Unit (" + std::to_string(n) + ").txt"), "old");
    WriteFile(in("Unit.txt"), "pear\t梨\n");
    EXPECT_TRUE(Succeeded(import(in("Unit.txt"), "replace")));
    EXPECT_TRUE(Succeeded(app->Invoke("book.remove", {{"id", "custom:Unit"}})));
    EXPECT_FALSE(fs::exists(books() / "Unit.txt"));
    EXPECT_EQ(std::distance(fs::directory_iterator(books() / "removed"), {}), 1002);
}

TEST_F(OwnBooksTest, ImportedPractisedKeptAcrossARestartAndRemovedAside) {
    WriteFile(in("Unit 1.txt"), "alpha\nzeta\tz-meaning\n");
    const Json answer = import(in("Unit 1.txt"));
    EXPECT_EQ(answer, (Json{{"id", "custom:Unit 1"},
                            {"name", "Unit 1"},
                            {"total", 2},
                            {"level", "自定义"},
                            {"encoding", "UTF-8"},
                            {"skipped", 0},
                            {"filled", 1},
                            {"phonetics", 1}}));
    // In the program's own format, the missing meaning (and phonetics) from the built-in list.
    EXPECT_EQ(ReadFile(books() / "Unit 1.txt"),
              "# Unit 1\nalpha\tn::一\t\t/ˈæl/\nzeta\tz-meaning\n");
    EXPECT_EQ(book("custom:Unit 1")["own"], true);
    EXPECT_EQ(book("custom:Unit 1")["level"], "自定义");

    EXPECT_EQ(app->Invoke("book.switch", {{"id", "custom:Unit 1"}})["total"], 2);
    app->Invoke("word.grade", {{"id", "zeta"}, {"typed", "zeta"}});
    // An import a stop cut off left its list half-written; the learner's own file of another
    // name stays.
    WriteFile(books() / "Unit 2.txt.importing", "# Unit 2\nhalf");
    WriteFile(books() / "notes.importing", "the learner's");
    app->Start();  // a restart: the list, and the choice of it, are still there
    EXPECT_EQ(app->service().session().active().id, "custom:Unit 1");
    EXPECT_EQ(book("custom:Unit 1")["total"], 2);
    EXPECT_FALSE(fs::exists(books() / "Unit 2.txt.importing"));
    EXPECT_TRUE(fs::exists(books() / "notes.importing"));

    const Json removed = app->Invoke("book.remove", {{"id", "custom:Unit 1"}});
    EXPECT_TRUE(Succeeded(removed));
    EXPECT_EQ(removed["book"], "cet6");  // the learner was practising it: back to the start book
    EXPECT_TRUE(book("custom:Unit 1").is_null());
    EXPECT_FALSE(fs::exists(books() / "Unit 1.txt"));
    EXPECT_TRUE(fs::exists(books() / "removed" / "Unit 1.txt"));  // moved, never deleted
    EXPECT_TRUE(app->SavedDocument()["words"].contains("zeta"));  // its records stay
    EXPECT_EQ(app->SavedDocument()["settings"]["lastBook"], "cet6");

    // Only the learner's own lists can be removed.
    for (const char* id : {"cet6", "错词本", "custom:Unit 1", "custom:../x"})
        EXPECT_FALSE(Succeeded(app->Invoke("book.remove", {{"id", id}}))) << id;
    EXPECT_TRUE(book("cet6").is_object());
}

TEST_F(OwnBooksTest, ASecondListOfTheSameNameIsReplacedOrKeptBeside) {
    WriteFile(in("a/Unit.txt"), "alpha\n");
    WriteFile(in("b/Unit.csv"), "beta,二\ngamma,三\n");
    ASSERT_TRUE(Succeeded(import(in("a/Unit.txt"))));
    const std::string first = ReadFile(books() / "Unit.txt");

    EXPECT_EQ(import(in("b/Unit.csv")), (Json{{"conflict", true}, {"name", "Unit"}}));
    EXPECT_EQ(ReadFile(books() / "Unit.txt"), first);  // asking changes nothing

    const Json both = import(in("b/Unit.csv"), "keepBoth");
    EXPECT_EQ(both["id"], "custom:Unit (2)");
    EXPECT_EQ(both["total"], 2);
    EXPECT_EQ(ReadFile(books() / "Unit.txt"), first);

    app->Invoke("book.switch", {{"id", "custom:Unit"}});
    const Json replaced = import(in("b/Unit.csv"), "replace");
    EXPECT_EQ(replaced["id"], "custom:Unit");
    EXPECT_EQ(ReadFile(books() / "removed" / "Unit.txt"), first);  // the old one is kept
    EXPECT_EQ(app->service().session().total(), 2);  // the open book shows the new words at once
    EXPECT_EQ(app->Invoke("book.import", {{"path", "x"}, {"onConflict", "merge"}})["error"],
              "book.import：参数 onConflict 应为 ask、replace、keepBoth 之一，而不是“merge”");
}

// A file named on Windows (GBK bytes, not UTF-8) comes from the dialog or a drop as a file URI:
// it is found, and its list is named in Chinese.
TEST_F(OwnBooksTest, AFileNamedInGbkIsImportedUnderItsChineseName) {
    const std::string gbkName = "\xB5\xA5\xB4\xCA";  // 单词
    WriteFile(dir.path() / "in" / (gbkName + ".txt"), "apple\t苹果\n");
    const std::string uri = "file://" + (dir.path() / "in").string() + "/%B5%A5%B4%CA.txt";
    const Json answer = app->Invoke("book.import", {{"path", uri}});
    EXPECT_TRUE(Succeeded(answer)) << answer.dump();
    EXPECT_EQ(answer["name"], "单词");
    EXPECT_TRUE(fs::exists(books() / "单词.txt"));
}

TEST_F(OwnBooksTest, BadInputIsRefusedAndChangesNothing) {
    WriteFile(in("empty.txt"), "");
    WriteFile(in("picture.txt"), std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    WriteFile(in("chinese.txt"), "苹果\n香蕉\n");
    WriteFile(in("huge.txt"), std::string((10u << 20) + 1, 'a'));
    fs::create_directories(in("folder.txt"));
    ::mkfifo(in("pipe.txt").c_str(), 0600);
    const struct {
        fs::path path;
        const char* reason;
    } cases[] = {
        {in("empty.txt"), "文件是空的"},
        {in("picture.txt"), "二进制文件"},
        {in("chinese.txt"), "没有可用的单词行"},
        {in("huge.txt"), "超过 10 MB"},
        {in("folder.txt"), "文件夹"},
        {in("pipe.txt"), "不是普通文件"},
        {in("missing.txt"), "文件不存在"},
        {in("empty.txt/below"), "文件不存在"},
        {"", "没有指定文件"},
    };
    const Json before = app->Invoke("book.list");
    const auto files = dataFiles();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        const Json answer = import(c.path);
        EXPECT_FALSE(Succeeded(answer));
        EXPECT_NE(answer["error"].get<std::string>().find(c.reason), std::string::npos)
            << answer["error"];
    }
    EXPECT_EQ(app->Invoke("book.list"), before);
    EXPECT_EQ(dataFiles(), files);
}

TEST_F(OwnBooksTest, NothingIsWrittenOutsideTheLearnersFolderWhateverTheName) {
    const std::string names[] = {"....",
                                 "...txt",
                                 "..\\..\\evil.txt",
                                 "a:b.txt",
                                 std::string(251, 'n') + ".txt",
                                 " .hidden list.txt"};
    for (const std::string& name : names) {
        WriteFile(in(name), "alpha\n");
        const Json answer = import(in(name), "keepBoth");
        ASSERT_TRUE(Succeeded(answer)) << name;
    }
    for (const auto& e : fs::recursive_directory_iterator(dir.path() / "data")) {
        if (e.is_directory()) continue;
        const fs::path rel = fs::relative(e.path(), dir.path() / "data" / "Quillmere");
        if (rel.parent_path() == "books")
            EXPECT_LE(rel.filename().string().size(), 84u);
        else
            EXPECT_EQ(rel.parent_path(), "") << rel;
    }
    EXPECT_EQ(fs::exists(dir.path() / "evil.txt"), false);
    EXPECT_TRUE(book("custom:我的词库").is_object());
    EXPECT_TRUE(book("custom:evil").is_object());
    EXPECT_TRUE(book("custom:" + std::string(80, 'n')).is_object());
}

}  // namespace

namespace {

// The file dialog answers later, as an event; the page then imports, restores or exports.
TEST(FileChooseTest, TheChoiceComesAsAnEvent) {
    testing_support::TempDir dir;
    testing_support::CommandHarness app(dir.path() / "data");
    app.window.chosen = "/home/learner/Unit 1.txt";
    EXPECT_EQ(app.Invoke("file.choose", {{"purpose", "import"}}), (Json::object()));
    app.window.chosen = "";
    app.Invoke("file.choose", {{"purpose", "exportProgress"}});
    EXPECT_EQ(app.Events("file.chosen"),
              (std::vector<Json>{{{"purpose", "import"}, {"path", "/home/learner/Unit 1.txt"}},
                                 {{"purpose", "exportProgress"}, {"cancelled", true}}}));
    EXPECT_EQ(app.window.calls.back().rfind("choose 导出进度 save Quillmere-进度-", 0), 0u);
    EXPECT_EQ(
        app.Invoke("file.choose", {{"purpose", "anything"}})["error"],
        "file.choose：参数 purpose 应为 import、restore、exportProgress、exportErrors、exportList、"
        "printSheet、syncFolder 之一，而不是“anything”");
}

}  // namespace

namespace {

// A teacher's list as it is handed out: previewed with what will be kept and skipped, then
// learnt in its order, with the built-in phonetics (and a meaning only where it has none).
TEST_F(OwnBooksTest, ATeachersListIsPreviewedThenLearntInItsOrder) {
    WriteFile(in("Week 3.csv"),
              "序号,单词,词性,释义\n1,zeta,n.,最后\n2,alpha,,\n3,beta,n.,老师的释义\n"
              "4,苹果,,\n");
    const Json preview = app->Invoke("book.preview", {{"path", in("Week 3.csv").string()}});
    EXPECT_EQ(preview["name"], "Week 3");
    EXPECT_EQ(preview["exists"], false);
    EXPECT_EQ(preview["total"], 3);
    EXPECT_EQ(preview["columns"], (Json{"单词", "词性", "释义"}));
    EXPECT_EQ(preview["rows"][1], (Json{{"spelling", "alpha"},
                                        {"pos", "n"},
                                        {"meaning", "一"},
                                        {"phonetic", "/ˈæl/"},
                                        {"example", ""}}));
    EXPECT_EQ(preview["rows"][2]["meaning"], "老师的释义");
    EXPECT_EQ(preview["skippedLines"],
              (Json{{{"line", 5}, {"text", "4,苹果,,"}, {"why", "没有英文单词"}}}));
    EXPECT_EQ(preview["filled"], 1);
    EXPECT_EQ(preview["phonetics"], 1);
    EXPECT_FALSE(fs::exists(books()));  // nothing written before the learner says so

    ASSERT_TRUE(Succeeded(import(in("Week 3.csv"))));
    app->Invoke("book.switch", {{"id", "custom:Week 3"}});
    for (const char* expected : {"zeta", "alpha", "beta"}) {
        const Json word = app->Invoke("word.next");
        EXPECT_EQ(word["id"], expected);
        app->Invoke("word.known", {{"id", word["id"]}});
    }
    EXPECT_EQ(app->Invoke("book.preview", {{"path", in("Week 3.csv").string()}})["exists"], true);
}

TEST_F(OwnBooksTest, SpreadsheetsAndDocumentsAreReadByThePageAndOtherFilesAreNamed) {
    // An .xlsx is a zip with a workbook: its parts go to the page (pictures left out), which
    // sends back the rows. A .docx and a .pdf go the same way.
    std::string error;
    const auto xlsx = nimbra::ZipBytes({{"[Content_Types].xml", "<x/>"},
                                        {"xl/workbook.xml", "<w/>"},
                                        {"xl/media/image1.png", std::string(5000, 'p')}},
                                       error);
    ASSERT_TRUE(xlsx);
    WriteFile(in("Unit.xlsx"), *xlsx);
    const Json first = app->Invoke("book.preview", {{"path", in("Unit.xlsx").string()}});
    const auto partsSent = [](const Json& answer) {
        gsize length = 0;
        guchar* raw = g_base64_decode(answer["sheet"].get<std::string>().c_str(), &length);
        const std::string bytes(reinterpret_cast<const char*>(raw), length);
        g_free(raw);
        std::vector<std::pair<std::string, std::string>> parts;
        const nimbra::ZipPtr zip = nimbra::OpenZipFromMemory(bytes);
        for (zip_int64_t i = 0; zip && i < zip_get_num_entries(zip.get(), 0); ++i) {
            std::string part;
            nimbra::ReadZipMember(zip.get(), static_cast<zip_uint64_t>(i), part);
            parts.emplace_back(zip_get_name(zip.get(), static_cast<zip_uint64_t>(i), 0), part);
        }
        return parts;
    };
    EXPECT_EQ(first["kind"], "xlsx");
    EXPECT_EQ(partsSent(first), (std::vector<std::pair<std::string, std::string>>{
                                    {"[Content_Types].xml", "<x/>"}, {"xl/workbook.xml", "<w/>"}}));
    const auto docx = nimbra::ZipBytes({{"word/document.xml", "<d/>"},
                                        {"word/media/image1.png", std::string(5000, 'p')},
                                        {"word/fonts/font1.odttf", std::string(5000, 'f')}},
                                       error);
    WriteFile(in("Unit 2.docx"), *docx);
    const Json document = app->Invoke("book.preview", {{"path", in("Unit 2.docx").string()}});
    EXPECT_EQ(document["kind"], "docx");
    EXPECT_EQ(partsSent(document),
              (std::vector<std::pair<std::string, std::string>>{{"word/document.xml", "<d/>"}}));
    // A document's paragraphs come back as rows of one cell, read as a text list's lines.
    const Json paragraphs = {{"Unit 2 单词表"}, {"1. abandon v. 放弃"}, {"ability", "n. 能力"}};
    const Json docRows =
        app->Invoke("book.preview", {{"path", in("Unit 2.docx").string()}, {"rows", paragraphs}});
    EXPECT_EQ(docRows["encoding"], "docx");
    EXPECT_EQ(docRows["total"], 2) << docRows;
    EXPECT_EQ(docRows["rows"][0]["meaning"], "放弃");
    WriteFile(in("Unit 3.pdf"), "%PDF-1.7\n%\xE2\xE3\n1 0 obj\n");
    const Json pdf = app->Invoke("book.preview", {{"path", in("Unit 3.pdf").string()}});
    EXPECT_EQ(pdf["kind"], "pdf");
    EXPECT_EQ(nimbra::Base64(ReadFile(in("Unit 3.pdf"))), pdf["sheet"]);
    // Rows sent for a text file are not the file: it is read as it is.
    WriteFile(in("Plain.txt"), "apple 苹果\n");
    EXPECT_EQ(app->Invoke(
                  "book.preview",
                  {{"path", in("Plain.txt").string()},
                   {"rows", Json::array({Json::array({"zebra", "斑马"})})}})["rows"][0]["spelling"],
              "apple");
    // One that inflates far past any list (a cell of 40 MB, the page frozen for minutes and
    // gigabytes taken) is refused before the page sees any of it.
    const auto bomb = nimbra::ZipBytes(
        {{"xl/workbook.xml", "<w/>"}, {"xl/worksheets/sheet1.xml", std::string(40u << 20, 'a')}},
        error);
    ASSERT_TRUE(bomb);
    WriteFile(in("Bomb.xlsx"), *bomb);
    const Json refused = app->Invoke("book.preview", {{"path", in("Bomb.xlsx").string()}});
    EXPECT_NE(refused["error"].get<std::string>().find("解压后太大"), std::string::npos) << refused;
    EXPECT_FALSE(refused.contains("sheet"));
    const Json rows = {{"单词", "释义"}, {"apple", "苹果"}, {1, nullptr}};
    const Json second =
        app->Invoke("book.preview", {{"path", in("Unit.xlsx").string()}, {"rows", rows}});
    EXPECT_EQ(second["encoding"], "xlsx");
    EXPECT_EQ(second["total"], 1);
    EXPECT_EQ(app->Invoke("book.import", {{"path", in("Unit.xlsx").string()}})["error"],
              "这个文件要先在预览里读取，再导入");
    EXPECT_TRUE(Succeeded(
        app->Invoke("book.import", {{"path", in("Unit.xlsx").string()}, {"rows", rows}})));
    EXPECT_EQ(ReadFile(books() / "Unit.txt"), "# Unit\napple\t苹果\n");

    const auto ods = nimbra::ZipBytes({{"mimetype", "x"}, {"content.xml", "<x/>"}}, error);
    WriteFile(in("Unit.ods"), *ods);
    EXPECT_EQ(app->Invoke("book.preview", {{"path", in("Unit.ods").string()}})["error"],
              "这是 OpenDocument 文件（.ods 或 .odt）：请另存为 .xlsx、.docx 或 CSV 再导入");
    EXPECT_EQ(
        app->Invoke("book.preview", {{"path", in("Unit.xlsx").string()}, {"rows", "x"}})["error"],
        "book.preview：参数 rows 应为列表，而不是文字");
}

}  // namespace

namespace {

// A book with nothing due and nothing new asks nothing until a review is due, and says when.
TEST_F(OwnBooksTest, AFinishedBookWaitsForItsReviews) {
    WriteFile(in("Two.txt"), "zeta\nalpha\n");
    ASSERT_TRUE(Succeeded(import(in("Two.txt"))));
    app->Invoke("book.switch", {{"id", "custom:Two"}});
    for (int i = 0; i < 2; ++i) app->Invoke("word.known", {{"id", app->Invoke("word.next")["id"]}});
    const Json done = app->Invoke("word.next");
    EXPECT_EQ(done["id"], "");
    EXPECT_EQ(done["done"], true);
    EXPECT_EQ(done["finished"], false);  // known, not yet remembered for three weeks
    EXPECT_EQ(done["unmet"], 0);
    ASSERT_TRUE(done.contains("nextReview"));
    EXPECT_GT(done["nextReview"].get<std::int64_t>(), app->now);
    app->now = done["nextReview"].get<std::int64_t>() + 1;
    EXPECT_NE(app->Invoke("word.next")["id"], "");  // the review, when it is due
}

}  // namespace

namespace {

// A collection as a flashcard program writes it, made in a file and read back as bytes: the
// notes of two note types, the field names where that format keeps them.
std::string Collection(const fs::path& file, bool current, const std::string& extraSql = "") {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_create_collation(db, "unicase", SQLITE_UTF8, nullptr,
                             [](void*, int an, const void* a, int bn, const void* b) {
                                 return std::string(static_cast<const char*>(a), an)
                                     .compare(std::string(static_cast<const char*>(b), bn));
                             });
    std::string sql =
        "CREATE TABLE notes (id INTEGER PRIMARY KEY, guid TEXT NOT NULL, mid INTEGER NOT NULL,"
        " mod INTEGER NOT NULL, usn INTEGER NOT NULL, tags TEXT NOT NULL, flds TEXT NOT NULL,"
        " sfld INTEGER NOT NULL, csum INTEGER NOT NULL, flags INTEGER NOT NULL, data TEXT NOT "
        "NULL);"
        "INSERT INTO notes VALUES (3, 'c', 7, 0, 0, ' CET6 ', 'abandon\x1fv. 放弃；抛弃\x1f"
        "[sound:abandon.mp3]\x1f<i>He abandoned the car.</i>', 'abandon', 0, 0, '');"
        "INSERT INTO notes VALUES (1, 'a', 7, 0, 0, '', 'ability\x1fn. 能力\x1f\x1f', 'a', 0, 0, "
        "'');"
        "INSERT INTO notes VALUES (2, 'b', 9, 0, 0, '', 'Front text\x1f"
        "Back', 'F', 0, 0, '');";
    if (current) {
        sql +=
            "CREATE TABLE notetypes (id INTEGER NOT NULL PRIMARY KEY, name TEXT NOT NULL COLLATE"
            " unicase, mtime_secs INTEGER NOT NULL, usn INTEGER NOT NULL, config BLOB NOT NULL);"
            "CREATE TABLE fields (ntid INTEGER NOT NULL, ord INTEGER NOT NULL, name TEXT NOT NULL"
            " COLLATE unicase, config BLOB NOT NULL, PRIMARY KEY (ntid, ord)) WITHOUT ROWID;"
            "INSERT INTO notetypes VALUES (7, '单词', 0, 0, x''), (9, 'Basic', 0, 0, x'');"
            "INSERT INTO fields VALUES (7, 0, 'Word', x''), (7, 1, 'Meaning', x''),"
            " (7, 2, 'Audio', x''), (7, 3, 'Example', x''), (9, 0, 'Front', x''),"
            " (9, 1, 'Back', x'');";
    } else {
        sql +=
            "CREATE TABLE col (id INTEGER PRIMARY KEY, models TEXT NOT NULL);"
            "INSERT INTO col VALUES (1, '{\"7\": {\"name\": \"单词\", \"flds\": ["
            "{\"name\": \"Meaning\", \"ord\": 1}, {\"name\": \"Word\", \"ord\": 0},"
            "{\"name\": \"Audio\", \"ord\": 2}, {\"name\": \"Example\", \"ord\": 3}]},"
            " \"9\": {\"name\": \"Basic\", \"flds\": [{\"name\": \"Front\", \"ord\": 0}]}}');";
    }
    sqlite3_exec(db, (sql + extraSql).c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return ReadFile(file);
}

std::string Zstd(const std::string& bytes) {
    std::string out(ZSTD_compressBound(bytes.size()), '\0');
    out.resize(ZSTD_compress(out.data(), out.size(), bytes.data(), bytes.size(), 3));
    return out;
}

// A flashcard program's package, of the format of before or of the current one (whose package
// also carries an old collection that only asks to update the program): its commonest note
// type's notes in the order they were added, sounds never shown, tags never in a meaning.
TEST_F(OwnBooksTest, AFlashcardPackageIsImportedAsAList) {
    std::string error;
    const std::string old = Collection(dir.path() / "old.db", false);
    const std::string current = Collection(dir.path() / "current.db", true);
    const std::string dummy =
        Collection(dir.path() / "dummy.db", false,
                   "DELETE FROM notes; INSERT INTO notes VALUES (5, 'd', 7,"
                   " 0, 0, '', 'please update\x1f请更新程序\x1f\x1f', 'p', 0, 0, '');");
    // The recording of "abandon": a JSON media map before, a protobuf one (and every member
    // zstd-compressed, as the package's meta says) now.
    const std::string mp3 =
        "ID3\x04"
        "fake mpeg audio";
    const std::string entry = std::string("\x0a\x0b") + "abandon.mp3";
    const std::string entries = std::string("\x0a") + char(entry.size()) + entry;
    const auto olderPackage = nimbra::ZipBytes(
        {{"collection.anki2", old}, {"media", R"({"0": "abandon.mp3"})"}, {"0", mp3}}, error);
    const auto currentPackage = nimbra::ZipBytes({{"collection.anki2", dummy},
                                                  {"collection.anki21b", Zstd(current)},
                                                  {"meta", std::string("\x08\x03", 2)},
                                                  {"media", Zstd(entries)},
                                                  {"0", Zstd(mp3)}},
                                                 error);
    ASSERT_TRUE(olderPackage && currentPackage) << error;
    WriteFile(in("CET6 (old).apkg"), *olderPackage);
    WriteFile(in("CET6.colpkg"), *currentPackage);
    for (const char* name : {"CET6 (old).apkg", "CET6.colpkg"}) {
        SCOPED_TRACE(name);
        const Json preview = app->Invoke("book.preview", {{"path", in(name).string()}});
        ASSERT_FALSE(preview.contains("error")) << preview;
        EXPECT_EQ(preview["encoding"], "apkg");
        EXPECT_EQ(preview["total"], 2);
        EXPECT_EQ(preview["skipped"], 0);
        EXPECT_EQ(preview["otherNotes"], 1);  // the note of another type, not imported
        EXPECT_EQ(preview["rows"][0]["spelling"], "ability");  // added first
        EXPECT_EQ(preview["rows"][1]["spelling"], "abandon");
        EXPECT_EQ(preview["rows"][1]["meaning"], "放弃；抛弃");
        EXPECT_EQ(preview["rows"][1]["example"], "He abandoned the car.");
        EXPECT_EQ(preview.dump().find("sound:"), std::string::npos);
        EXPECT_EQ(preview["rows"].dump().find("CET6"), std::string::npos);
        EXPECT_EQ(preview.dump().find("please update"), std::string::npos);
    }
    // The fields, guessed from their names; the learner may take them otherwise.
    const Json fields =
        app->Invoke("book.preview", {{"path", in("CET6.colpkg").string()}})["fields"];
    ASSERT_EQ(fields.size(), 4u) << fields;
    std::vector<std::string> roles;
    for (const Json& f : fields) roles.push_back(f["role"]);
    EXPECT_EQ(roles, (std::vector<std::string>{"word", "meaning", "none", "example"}));
    EXPECT_EQ(fields[1]["sample"], "n. 能力");
    const Json noExamples =
        app->Invoke("book.preview", {{"path", in("CET6.colpkg").string()},
                                     {"fields", Json::array({"word", "meaning", "none", "none"})}});
    EXPECT_EQ(noExamples["rows"][1]["example"], "");
    for (const Json& wrong : {Json::array({"word"}), Json::array({"word", "word", "none", "none"}),
                              Json::array({"word", "colour", "none", "none"})}) {
        EXPECT_TRUE(
            app->Invoke("book.preview", {{"path", in("CET6.colpkg").string()}, {"fields", wrong}})
                .contains("error"))
            << wrong;
    }
    const Json imported = app->Invoke("book.import", {{"path", in("CET6.colpkg").string()}});
    EXPECT_EQ(imported["total"], 2) << imported;
    EXPECT_EQ(imported["recordings"], 1);
    EXPECT_EQ(ReadFile(books() / "CET6.txt").rfind("# CET6\nability\tn::能力\n", 0), 0u);

    // The recording is the word's pronunciation, kept once by its content, served by name.
    const std::string url = app->Invoke("speak", {{"text", "abandon"}}).value("recording", "");
    ASSERT_EQ(url.rfind("/recordings/", 0), 0u) << url;
    const fs::path recordings = books().parent_path() / "recordings";
    EXPECT_EQ(ReadFile(recordings / url.substr(12)), mp3);
    EXPECT_FALSE(app->Invoke("speak", {{"text", "ability"}}).contains("recording"));
    const quillmere::SpeechRoute route(app->vfs(), app->service().speech(), recordings);
    const auto serve = [&](const std::string& path) {
        std::promise<nimbra::ResourceResponse> answer;
        EXPECT_TRUE(nimbra::RespondLater(
            "app://quillmere" + path, app->vfs(),
            [&answer](nimbra::ResourceResponse r) { answer.set_value(std::move(r)); }));
        return answer.get_future().get();
    };
    const auto served = serve(url);
    EXPECT_EQ(served.status, 200);
    EXPECT_EQ(served.mime, "audio/mpeg");
    EXPECT_EQ(served.bytes, mp3);
    for (const char* wrong : {"/recordings/index.json", "/recordings/..%2Fwords.json",
                              "/recordings/../words.json", "/recordings/abc.mp3"})
        EXPECT_EQ(serve(wrong).status, 404) << wrong;
    // The same package again keeps the one file; without 录音优先 the voice says every word.
    import(in("CET6 (old).apkg"), "keepBoth");
    std::size_t files = 0;
    for (const auto& f : fs::directory_iterator(recordings))
        files += f.path().extension() == ".mp3";
    EXPECT_EQ(files, 1u);
    app->Invoke("settings.set", {{"recordingsFirst", false}});
    EXPECT_FALSE(app->Invoke("speak", {{"text", "abandon"}}).contains("recording"));
    app->Start();
    app->Invoke("settings.set", {{"recordingsFirst", true}});
    EXPECT_EQ(app->Invoke("speak", {{"text", "Abandon"}})["recording"], url);  // kept, any case

    // A damaged package, or a zip without a collection, is said so and nothing is made.
    const auto broken = nimbra::ZipBytes({{"collection.anki21b", "not zstd"}}, error);
    WriteFile(in("Broken.apkg"), *broken);
    EXPECT_EQ(app->Invoke("book.preview", {{"path", in("Broken.apkg").string()}})["error"],
              "卡片包里的记录已损坏，无法读取");
    const auto notSqlite = nimbra::ZipBytes({{"collection.anki2", "hello"}}, error);
    WriteFile(in("Text.apkg"), *notSqlite);
    EXPECT_EQ(app->Invoke("book.preview", {{"path", in("Text.apkg").string()}})["error"],
              "卡片包里的记录不是这种卡片包的格式");
    EXPECT_FALSE(fs::exists(books() / "Broken.txt"));
}

// A package of two decks makes a list of each, named for its deck, in either format.
TEST_F(OwnBooksTest, EachDeckOfAPackageIsAListOfItsOwn) {
    std::string error;
    const std::string cards =
        "CREATE TABLE cards (id INTEGER PRIMARY KEY, nid INTEGER NOT NULL, did INTEGER NOT NULL,"
        " ord INTEGER NOT NULL);"
        "INSERT INTO cards VALUES (10, 3, 100, 0), (11, 3, 200, 1), (12, 1, 200, 0);";
    const std::string current = Collection(
        dir.path() / "decks-current.db", true,
        cards +
            "CREATE TABLE decks (id INTEGER PRIMARY KEY, name TEXT NOT NULL COLLATE unicase);"
            "INSERT INTO decks VALUES (100, 'CET6\x1fUnit 1'), (200, 'CET6\x1fUnit 2');");
    const std::string old =
        Collection(dir.path() / "decks-old.db", false,
                   cards +
                       "ALTER TABLE col ADD COLUMN decks TEXT;"
                       "UPDATE col SET decks = '{\"100\": {\"name\": \"CET6::Unit 1\"},"
                       " \"200\": {\"name\": \"CET6::Unit 2\"}}';");
    const auto currentPackage = nimbra::ZipBytes(
        {{"collection.anki21b", Zstd(current)}, {"meta", std::string("\x08\x03", 2)}}, error);
    const auto oldPackage = nimbra::ZipBytes({{"collection.anki2", old}}, error);
    ASSERT_TRUE(currentPackage && oldPackage) << error;
    WriteFile(in("decks.colpkg"), *currentPackage);
    WriteFile(in("decks.apkg"), *oldPackage);
    for (const char* name : {"decks.colpkg", "decks.apkg"}) {
        SCOPED_TRACE(name);
        const Json preview = app->Invoke("book.preview", {{"path", in(name).string()}});
        EXPECT_EQ(preview["decks"], Json::parse(R"([{"name": "CET6 - Unit 1", "notes": 1},
                                                   {"name": "CET6 - Unit 2", "notes": 1}])"))
            << preview;
        const Json done =
            app->Invoke("book.import", {{"path", in(name).string()}, {"onConflict", "replace"}});
        ASSERT_TRUE(done.contains("lists")) << done;
        EXPECT_EQ(done["total"], 2);
        EXPECT_EQ(done["lists"][0]["name"], "CET6 - Unit 1");
        EXPECT_EQ(done["lists"][1]["name"], "CET6 - Unit 2");
        EXPECT_EQ(ReadFile(books() / "CET6 - Unit 2.txt").find("abandon"), std::string::npos);
        EXPECT_NE(ReadFile(books() / "CET6 - Unit 2.txt").find("ability"), std::string::npos);
    }
    // Imported again without saying how: asked, once, for the decks' lists.
    const Json again = app->Invoke("book.import", {{"path", in("decks.apkg").string()}});
    EXPECT_EQ(again, (Json{{"conflict", true}, {"name", "CET6 - Unit 1"}}));
}

// A pronunciation pack: recordings named by their words, kept for every list that has the
// word; the preview says how many words of the open book it covers.
TEST_F(OwnBooksTest, APronunciationPackGivesWordsTheirRecordings) {
    std::string error;
    const auto pack = nimbra::ZipBytes({{"英音/alpha.mp3", "ID3 alpha"},
                                        {"英音/look_forward_to.ogg", "OggS look forward to"},
                                        {"英音/Beta.WAV", "RIFF beta"},
                                        {"英音/readme.txt", "the words of CET-6"},
                                        {"英音/", ""}},
                                       error);
    ASSERT_TRUE(pack) << error;
    WriteFile(in("牛津英音.zip"), *pack);
    const Json preview = app->Invoke("book.preview", {{"path", in("牛津英音.zip").string()}});
    ASSERT_EQ(preview["pack"], true) << preview;
    EXPECT_EQ(preview["name"], "牛津英音");
    EXPECT_EQ(preview["total"], 3);
    EXPECT_EQ(preview["skipped"], 1);  // the text file
    EXPECT_EQ(preview["covered"], 2);  // alpha and beta are the open book's
    EXPECT_EQ(preview["rows"][0]["spelling"], "alpha");
    const Json imported = app->Invoke("book.import", {{"path", in("牛津英音.zip").string()}});
    EXPECT_EQ(imported["recordings"], 3) << imported;
    EXPECT_FALSE(fs::exists(books() / "牛津英音.txt"));  // no list is made of a pack
    for (const char* word : {"alpha", "look forward to", "look-forward-to", "BETA"}) {
        const std::string url = app->Invoke("speak", {{"text", word}}).value("recording", "");
        EXPECT_EQ(url.rfind("/recordings/", 0), 0u) << word;
    }
    EXPECT_FALSE(app->Invoke("speak", {{"text", "abroad"}}).contains("recording"));

    // Each pack is a named voice: any is heard where it has the word, the one chosen first.
    EXPECT_EQ(imported["voice"], "牛津英音（我的录音）");
    const auto us = nimbra::ZipBytes({{"alpha.mp3", "ID3 alpha, American"}}, error);
    WriteFile(in("美音.zip"), *us);
    EXPECT_EQ(app->Invoke("book.import", {{"path", in("美音.zip").string()}})["voice"],
              "美音（我的录音）");
    const Json status = app->Invoke("recordings.status");
    EXPECT_EQ(status["voices"], Json::parse(R"([{"name": "牛津英音（我的录音）", "words": 3},
                                               {"name": "美音（我的录音）", "words": 1}])"));
    EXPECT_EQ(status["files"], 4);
    EXPECT_EQ(status["bytes"], 9 + 20 + 9 + 19);
    const auto heard = [&](const char* word) {
        return app->Invoke("speak", {{"text", word}}).value("recording", "");
    };
    const std::string british = heard("alpha");
    app->Invoke("settings.set", {{"recordedVoice", "美音（我的录音）"}});
    EXPECT_NE(heard("alpha"), british);
    EXPECT_EQ(heard("beta").rfind("/recordings/", 0), 0u);  // not in that voice: another's
    EXPECT_EQ(app->Invoke("settings.set", {{"recordedVoice", "没有的录音"}})["error"],
              "没有这个录音：没有的录音");
    // A backup carries them, and their voices, unless the learner leaves them out.
    EXPECT_EQ(app->Export(dir.path() / "with.zip")["recordings"], 4);
    app->Invoke("settings.set", {{"backupRecordings", false}});
    EXPECT_EQ(app->Export(dir.path() / "without.zip")["recordings"], 0);
    fs::remove_all(app->ProgressPath().parent_path() / "recordings");
    app->Start();
    ASSERT_TRUE(testing_support::Succeeded(
        app->Invoke("progress.restore", {{"path", (dir.path() / "with.zip").string()}})));
    EXPECT_EQ(app->Invoke("recordings.status")["voices"].size(), 2u);
    app->Invoke("settings.set", {{"recordedVoice", "美音（我的录音）"}});
    EXPECT_NE(heard("alpha"), british);

    // A zip that is mostly something else is no pack: refused as any other archive.
    const auto other =
        nimbra::ZipBytes({{"a.txt", "x"}, {"b.txt", "x"}, {"c.mp3", "ID3"}, {"d.txt", "x"}}, error);
    WriteFile(in("notes.zip"), *other);
    EXPECT_EQ(app->Invoke("book.preview", {{"path", in("notes.zip").string()}})["error"],
              "这是压缩包，不是词表：请先解压，再导入里面的词表文件");
}

}  // namespace
