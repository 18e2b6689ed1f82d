// Backups of progress through the bridge: a round trip restores words.json and the history;
// a backup that is not sound is refused whole and changes nothing.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "app/backups.h"
#include "base/local_day.h"
#include "base/zip_io.h"
#include "command_harness.h"
#include "history/study_history.h"

namespace {

namespace fs = std::filesystem;
using testing_support::CommandHarness;
using testing_support::ReadFile;
using testing_support::Succeeded;
using testing_support::TempDir;
using testing_support::WriteFile;
using Json = nlohmann::json;
using Members = std::vector<std::pair<std::string, std::string>>;

int HistoryRows(const fs::path& db) {
    sqlite3* raw = nullptr;
    sqlite3_open_v2(db.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* s = nullptr;
    int rows = -1;
    if (sqlite3_prepare_v2(raw, "SELECT COUNT(*) FROM answers", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
        rows = sqlite3_column_int(s, 0);
    sqlite3_finalize(s);
    sqlite3_close(raw);
    return rows;
}

Members Unzip(const fs::path& file) {
    const std::string bytes = ReadFile(file);
    nimbra::ZipPtr zip = nimbra::OpenZipFromMemory(bytes);
    Members out;
    for (zip_int64_t i = 0; zip && i < zip_get_num_entries(zip.get(), 0); ++i) {
        std::string member;
        nimbra::ReadZipMember(zip.get(), static_cast<zip_uint64_t>(i), member);
        out.emplace_back(zip_get_name(zip.get(), static_cast<zip_uint64_t>(i), 0), member);
    }
    return out;
}

class BackupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteFile(dir.path() / "words" / "cet6.txt", "# Six\nalpha\tn::一\nbeta\tn::二\n");
        app =
            std::make_unique<CommandHarness>(dir.path() / "data", (dir.path() / "words").string());
    }
    fs::path data() const { return dir.path() / "data" / "Quillmere"; }
    fs::path out(const std::string& name) const { return dir.path() / "out" / name; }
    // A backup's outcome as the page is told it, once written; another command's answer.
    Json call(const char* cmd, const fs::path& path) {
        if (std::string_view(cmd) == "progress.export") {
            Json done = app->Export(path);
            done.erase("path");
            return done;
        }
        return app->Invoke(cmd, {{"path", path.string()}});
    }
    std::vector<std::string> dataFiles() const {
        std::vector<std::string> files;
        for (const auto& e : fs::directory_iterator(data())) files.push_back(e.path().filename());
        std::sort(files.begin(), files.end());
        return files;
    }

    TempDir dir;
    std::unique_ptr<CommandHarness> app;
};

TEST_F(BackupTest, ARoundTripRestoresProgressAndHistoryAndKeepsTheCurrentAside) {
    app->Invoke("word.grade", {{"id", "alpha"}, {"typed", "alpha"}, {"errorCount", 2}});
    app->Invoke("word.known", {{"id", "beta"}});
    fs::create_directories(out(""));
    EXPECT_EQ(
        call("progress.export", out("backup.zip")),
        (Json{{"ok", true}, {"words", 2}, {"history", true}, {"lists", 0}, {"recordings", 0}}));
    const Members members = Unzip(out("backup.zip"));
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(members[0].first, "manifest.json");
    const Json manifest = Json::parse(members[0].second);
    EXPECT_EQ(manifest["program"], "Quillmere");
    EXPECT_EQ(manifest["format"], 1);
    EXPECT_EQ(manifest["version"], quillmere::kVersion);
    EXPECT_EQ(manifest["files"], (Json{"words.json", "history.sqlite3"}));
    const Json exported = app->SavedDocument()["words"];

    // Then the learner goes on, and resets everything.
    app->Invoke("word.skip", {{"id", "alpha"}});
    app->Invoke("progress.reset");
    const std::string beforeRestore = ReadFile(app->ProgressPath());

    const Json restored = call("progress.restore", out("backup.zip"));
    EXPECT_TRUE(Succeeded(restored));
    EXPECT_EQ(restored["words"], 2);
    EXPECT_EQ(restored["history"], true);
    EXPECT_EQ(restored["keptAs"], "words.json.before-restore");
    EXPECT_EQ(restored["total"], 2);
    EXPECT_EQ(restored["today"], 2);
    EXPECT_EQ(app->SavedDocument()["words"], exported);
    EXPECT_EQ(ReadFile(data() / "words.json.before-restore"), beforeRestore);
    EXPECT_EQ(HistoryRows(data() / "history.sqlite3"), 2);
    EXPECT_EQ(HistoryRows(data() / "history.sqlite3.before-restore"), 3);  // kept aside
    // A second restore keeps a second copy, never over the first.
    EXPECT_EQ(call("progress.restore", out("backup.zip"))["keptAs"], "words.json.before-restore.1");
    app->Start();  // and it holds after a restart
    EXPECT_EQ(app->SavedDocument()["words"], exported);
    EXPECT_EQ(app->service().records().wordsToday(), 2);
}

// The copy a restore keeps is what the learner had, whether words.json is a link to a file kept
// elsewhere or damaged while the session runs on its backup.
// A backup's records without a memory state get it from the backup's own history, not from
// the answers the learner gave since.
TEST_F(BackupTest, RestoredRecordsTakeTheirMemoryFromTheRestoredHistory) {
    app->Invoke("settings.set", {{"mode", "dictation"}});
    for (int day = 0; day < 4; ++day) {
        app->now += 3 * 86400;
        app->Invoke("word.grade", {{"id", "alpha"}, {"typed", "alpha"}});
    }
    const quillmere::WordProgress remembered = *app->service().records().record("alpha");
    fs::create_directories(out(""));
    ASSERT_TRUE(Succeeded(call("progress.export", out("backup.zip"))));
    for (int i = 0; i < 3; ++i) {
        app->now += 86400;
        app->Invoke("word.grade", {{"id", "alpha"}, {"typed", "alpha"}, {"errorCount", 4}});
    }
    // The backup as an earlier version wrote it: no memory state in its records.
    Members members = Unzip(out("backup.zip"));
    for (auto& [name, bytes] : members) {
        if (name != "words.json") continue;
        Json words = Json::parse(bytes);
        for (const char* key : {"stability", "difficulty", "lastReview"})
            words["words"]["alpha"].erase(key);
        bytes = words.dump();
    }
    std::string error;
    ASSERT_TRUE(nimbra::WriteZip(out("old.zip"), members, error)) << error;
    ASSERT_TRUE(Succeeded(call("progress.restore", out("old.zip"))));
    const quillmere::WordProgress& restored = *app->service().records().record("alpha");
    EXPECT_NEAR(restored.stability, remembered.stability, 1e-9);
    EXPECT_NEAR(restored.difficulty, remembered.difficulty, 1e-9);
    EXPECT_EQ(restored.lastReview, remembered.lastReview);
}

// A restore stopped at any moment after its parts were staged and its intent written is
// finished by the next start: the backup's progress, history and lists, whole, the learner's
// kept aside. Staged parts without the intent (the switch never began) are only copies, and go.
TEST_F(BackupTest, ARestoreStoppedPartWayIsFinishedOrLeftWhole) {
    app->Invoke("settings.set", {{"mode", "dictation"}});
    app->Invoke("word.grade", {{"id", "alpha"}, {"typed", "alpha"}});
    fs::create_directories(out(""));
    ASSERT_TRUE(Succeeded(call("progress.export", out("backup.zip"))));
    app->now += 60;
    app->Invoke("word.grade", {{"id", "beta"}, {"typed", "beta"}});
    const Members members = Unzip(out("backup.zip"));
    const auto member = [&](const std::string& name) {
        for (const auto& [n, bytes] : members)
            if (n == name) return bytes;
        return std::string();
    };
    // Staged, no intent: the start removes the copies and keeps the learner's set.
    WriteFile(data() / "words.json.restoring", member("words.json"));
    WriteFile(data() / "history.sqlite3.restored", member("history.sqlite3"));
    WriteFile(data() / "books.restoring" / "Unit 9.txt", "# Unit 9\nzeta\t泽塔\n");
    app->Start();
    EXPECT_FALSE(fs::exists(data() / "words.json.restoring"));
    EXPECT_FALSE(fs::exists(data() / "history.sqlite3.restored"));
    EXPECT_FALSE(fs::exists(data() / "books.restoring"));
    EXPECT_FALSE(fs::exists(data() / "books" / "Unit 9.txt"));
    EXPECT_TRUE(app->service().records().record("beta"));
    EXPECT_EQ(HistoryRows(data() / "history.sqlite3"), 2);

    // Staged with the intent, as a stop after words.json was switched (or before) leaves it.
    WriteFile(data() / "words.json.restoring", member("words.json"));
    WriteFile(data() / "history.sqlite3.restored", member("history.sqlite3"));
    WriteFile(data() / "books.restoring" / "Unit 9.txt", "# Unit 9\nzeta\t泽塔\n");
    WriteFile(data() / "restore-intent", "words.json\nhistory.sqlite3\nbooks\n");
    app->Start();
    EXPECT_FALSE(fs::exists(data() / "restore-intent"));
    EXPECT_FALSE(fs::exists(data() / "words.json.restoring"));
    EXPECT_FALSE(fs::exists(data() / "history.sqlite3.restored"));
    EXPECT_FALSE(fs::exists(data() / "books.restoring"));
    EXPECT_EQ(ReadFile(data() / "books" / "Unit 9.txt"), "# Unit 9\nzeta\t泽塔\n");
    EXPECT_TRUE(app->service().session().findBook("custom:Unit 9"));  // in the library
    EXPECT_TRUE(app->service().records().record("alpha"));
    EXPECT_FALSE(app->service().records().record("beta"));                 // the backup's progress
    EXPECT_EQ(HistoryRows(data() / "history.sqlite3"), 1);                 // and its history
    EXPECT_EQ(HistoryRows(data() / "history.sqlite3.before-restore"), 2);  // the learner's kept
}

TEST_F(BackupTest, TheKeptCopyHoldsWhatTheLearnerHad) {
    fs::create_directories(out(""));
    ASSERT_TRUE(Succeeded(call("progress.export", out("empty.zip"))));
    const auto keptHasAlpha = [&](const std::string& keptAs) {
        const Json kept = Json::parse(ReadFile(data() / keptAs));
        return kept["words"].contains("alpha");
    };

    // A link in words.json's place is kept aside at start and never written through: the
    // restore writes words.json here, and the file the link pointed at keeps what it had.
    const fs::path real = dir.path() / "elsewhere" / "words.json";
    app->Invoke("word.known", {{"id", "alpha"}});
    fs::create_directories(real.parent_path());
    fs::rename(app->ProgressPath(), real);
    fs::create_symlink(real, app->ProgressPath());
    app->Start();
    EXPECT_TRUE(fs::is_symlink(data() / "words.json.link"));
    EXPECT_NE(app->Invoke("boot")["progressNotice"].get<std::string>().find("words.json.link"),
              std::string::npos);
    const Json linked = call("progress.restore", out("empty.zip"));
    ASSERT_TRUE(Succeeded(linked)) << linked;
    EXPECT_FALSE(fs::is_symlink(app->ProgressPath()));
    EXPECT_TRUE(Json::parse(ReadFile(real))["words"].contains("alpha"));  // untouched

    // Damaged at start: the session runs on words.json.bak.
    fs::remove(app->ProgressPath());
    app->Start();
    app->Invoke("word.known", {{"id", "alpha"}});
    app->Invoke("word.known", {{"id", "beta"}});  // the backup file now has alpha too
    WriteFile(app->ProgressPath(), "{ damaged");
    app->Start();
    ASSERT_NE(app->service().records().record("alpha"), nullptr);
    const Json damaged = call("progress.restore", out("empty.zip"));
    ASSERT_TRUE(Succeeded(damaged)) << damaged;
    EXPECT_TRUE(keptHasAlpha(damaged["keptAs"]));
}

// A history of ours with a trigger that would empty it at every answer.
std::string TriggerHistory() {
    TempDir scratch;
    const fs::path file = scratch.path() / "h.sqlite3";
    { quillmere::StudyHistory history(file); }
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=DELETE; CREATE TRIGGER t AFTER INSERT ON answers BEGIN"
                 " DELETE FROM answers; END;",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return ReadFile(file);
}

// A stranger's history is taken row by row: answers that hold what an answer holds come
// along, anything else is left out.
TEST_F(BackupTest, OnlySoundAnswersAreTakenFromAHistory) {
    TempDir scratch;
    const fs::path file = scratch.path() / "h.sqlite3";
    {
        quillmere::StudyHistory history(file);
        quillmere::Answer a;
        a.word = "alpha";
        a.book = "cet6";
        a.action = "grade";
        a.quality = 5;
        a.mode = "spelling";
        a.ease = 2.5;
        a.clean = true;
        ASSERT_TRUE(history.record(a));
        a.word = "beta";
        a.action = "known";
        ASSERT_TRUE(history.record(a));
    }
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    const std::string huge(100'000, 'x');
#define QM_COLUMNS                                                                              \
    "(id, at, word, book, action, quality, wrong_keys, hints, elapsed_ms, mode, interval_days," \
    " ease, clean, rating)"
    const std::string bad =
        "PRAGMA journal_mode=DELETE;"
        "INSERT INTO answers " QM_COLUMNS " VALUES (NULL, 1, '" +
        huge +
        "', 'b', 'grade', 5, 0, 0, 0, 'spelling', 1, 2.5, 1, 0);"
        "INSERT INTO answers " QM_COLUMNS
        " VALUES (NULL, 1, 'w', 'b', 'evil', 5, 0, 0, 0, 'spelling', 1, 2.5, 1, "
        "0);"
        "INSERT INTO answers " QM_COLUMNS
        " VALUES (NULL, 1, 'w', 'b', 'grade', 5, -3, 0, 0, 'spelling', 1, 2.5, "
        "1, 0);"
        "INSERT INTO answers " QM_COLUMNS
        " VALUES (NULL, 1, x'00ff', 'b', 'grade', 5, 0, 0, 0, 'spelling', 1, "
        "2.5, 1, 0);"
        "INSERT INTO answers " QM_COLUMNS
        " VALUES (NULL, 1, 'w', 'b', 'grade', 5, 0, 0, 0, 'spelling', -9, 2.5, "
        "1, 0);"
        "INSERT INTO answers " QM_COLUMNS
        " VALUES (NULL, 1, 'w', 'b', 'grade', 5, 0, 0, 0, 'spelling', 1, "
        "'ease', 1, 0);"
        "INSERT INTO answers " QM_COLUMNS
        " VALUES (NULL, 1, 'w', 'b', 'recall', 4, 0, 0, 0, 'spelling', 1, 2.5, "
        "1, 9);";
    ASSERT_EQ(sqlite3_exec(db, bad.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    const std::string good = Json{{"program", "Quillmere"}, {"format", 1}}.dump();
    fs::create_directories(out(""));
    std::string error;
    ASSERT_TRUE(nimbra::WriteZip(out("stranger.zip"),
                                 {{"manifest.json", good},
                                  {"words.json", R"({"words":{}})"},
                                  {"history.sqlite3", ReadFile(file)}},
                                 error));
    const Json restored = call("progress.restore", out("stranger.zip"));
    ASSERT_TRUE(Succeeded(restored)) << restored;
    EXPECT_EQ(HistoryRows(data() / "history.sqlite3"), 2);
}

TEST_F(BackupTest, AnUnsoundBackupIsRefusedAndChangesNothing) {
    app->Invoke("word.grade", {{"id", "alpha"}, {"typed", "alpha"}});
    const std::string good = Json{{"program", "Quillmere"}, {"format", 1}}.dump();
    const std::string words = R"({"words":{"alpha":{"reps":9}}})";
    struct Case {
        const char* name;
        Members members;  // empty: the bytes below
        std::string bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"not a zip", {}, "just text", "不是 zip 文件"},
        {"no manifest", {{"words.json", words}}, "", "缺少 manifest.json"},
        {"garbage manifest",
         {{"manifest.json", "{"}, {"words.json", words}},
         "",
         "manifest.json 已损坏"},
        {"another program's",
         {{"manifest.json", R"({"program":"Other","format":1})"}, {"words.json", words}},
         "",
         "不是 Quillmere 的进度备份"},
        {"a newer format",
         {{"manifest.json", R"({"program":"Quillmere","format":2})"}, {"words.json", words}},
         "",
         "更新的版本"},
        {"no words.json", {{"manifest.json", good}}, "", "没有可读的 words.json"},
        {"garbage words.json",
         {{"manifest.json", good}, {"words.json", "{\"words\":"}},
         "",
         "words.json 已损坏"},
        {"words.json of another shape",
         {{"manifest.json", good}, {"words.json", "[]"}},
         "",
         "words.json 已损坏"},
        {"garbage history",
         {{"manifest.json", good},
          {"words.json", words},
          {"history.sqlite3", std::string(4096, 'x')}},
         "",
         "学习记录已损坏"},
        // Twenty kilobytes that inflate to 20 MB: refused before they are inflated.
        {"a history zip bomb",
         {{"manifest.json", good},
          {"words.json", words},
          {"history.sqlite3", std::string(20 << 20, '\0')}},
         "",
         "学习记录无法读取"},
        {"a list named to leave its folder",
         {{"manifest.json", good}, {"words.json", words}, {"books/../../escape.txt", "a\t一\n"}},
         "",
         "词库名不可用"},
        {"a list in a folder of its own",
         {{"manifest.json", good}, {"words.json", words}, {"books/a/b.txt", "a\t一\n"}},
         "",
         "词库名不可用"},
        {"a hidden list",
         {{"manifest.json", good}, {"words.json", words}, {"books/.x.txt", "a\t一\n"}},
         "",
         "词库名不可用"},
        {"a list that is no list",
         {{"manifest.json", good}, {"words.json", words}, {"books/x.txt", "# nothing\n"}},
         "",
         "不是可用的词表"},
        {"a list over 10 MB",
         {{"manifest.json", good},
          {"words.json", words},
          {"books/big.txt", std::string((10 << 20) + 1, 'a')}},
         "",
         "词库无法读取"},
        {"a history with a trigger",
         {{"manifest.json", good}, {"words.json", words}, {"history.sqlite3", TriggerHistory()}},
         "",
         "not ours"},
    };
    const std::string progress = ReadFile(app->ProgressPath());
    const auto files = dataFiles();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = out(std::string(c.name) + ".zip");
        fs::create_directories(file.parent_path());
        std::string error;
        if (c.members.empty()) {
            WriteFile(file, c.bytes);
        } else {
            ASSERT_TRUE(nimbra::WriteZip(file, c.members, error)) << error;
        }
        const Json answer = call("progress.restore", file);
        EXPECT_FALSE(Succeeded(answer));
        EXPECT_NE(answer["error"].get<std::string>().find(c.reason), std::string::npos)
            << answer["error"];
        EXPECT_EQ(ReadFile(app->ProgressPath()), progress);
        EXPECT_EQ(dataFiles(), files);  // no copy kept, nothing left half-written
        EXPECT_EQ(HistoryRows(data() / "history.sqlite3"), 1);
    }
    for (const fs::path& path : {out("missing.zip"), out("")})
        EXPECT_FALSE(Succeeded(call("progress.restore", path))) << path;
    EXPECT_EQ(app->service().records().record("alpha")->learning,
              quillmere::WordProgress::kLearning);  // the copy before, kept
}

// A backup carries the learner's own lists: restored on another computer they are in the
// library again; a list of the same name there is kept in removed/ first.
TEST_F(BackupTest, TheLearnersOwnListsTravelWithTheBackup) {
    WriteFile(out("Unit 1.txt"), "apple\t苹果\nbanana\t香蕉\n");
    ASSERT_TRUE(Succeeded(call("book.import", out("Unit 1.txt"))));
    EXPECT_EQ(call("progress.export", out("lists.zip"))["lists"], 1);
    const fs::path books = data() / "books";
    const std::string exported = ReadFile(books / "Unit 1.txt");

    // Elsewhere: the list gone, another of the same name in its place.
    app->Invoke("book.remove", {{"id", "custom:Unit 1"}});
    WriteFile(books / "Unit 1.txt", "# Unit 1\ncherry\t樱桃\n");
    app->Start();
    const Json restored = call("progress.restore", out("lists.zip"));
    EXPECT_TRUE(Succeeded(restored)) << restored;
    EXPECT_EQ(restored["lists"], 1);
    EXPECT_EQ(ReadFile(books / "Unit 1.txt"), exported);
    EXPECT_EQ(ReadFile(books / "removed" / "Unit 1 (2).txt"), "# Unit 1\ncherry\t樱桃\n");
    bool listed = false;
    for (const Json& b : app->Invoke("book.list"))
        if (b["id"] == "custom:Unit 1") listed = b["total"] == 2;
    EXPECT_TRUE(listed);
}

// A backup whose compact words.json the program could not read back once saved in its own
// (fuller) form is refused: it would be set aside as too large at the next start. Shown with a
// small limit; the program's is 256 MB.
TEST_F(BackupTest, ABackupThatWouldOutgrowTheProgressFileIsRefused) {
    const std::string manifest = Json{{"program", "Quillmere"}, {"format", 1}}.dump();
    std::string words = "{\"words\":{";
    for (int i = 0; i < 300; ++i) words += (i ? ",\"w" : "\"w") + std::to_string(i) + "\":{}";
    words += "}}";
    const fs::path file = out("empty-records.zip");
    fs::create_directories(file.parent_path());
    std::string error;
    ASSERT_TRUE(
        nimbra::WriteZip(file, {{"manifest.json", manifest}, {"words.json", words}}, error));
    ASSERT_LT(words.size(), 8u << 10);  // small as it comes
    auto& s = app->service();
    const std::string before = ReadFile(app->ProgressPath());
    try {
        quillmere::restoreProgress(s.records(), s.session(), s.library(), file, 8 << 10);
        ADD_FAILURE() << "restored";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("进度太大"), std::string::npos) << e.what();
    }
    EXPECT_EQ(ReadFile(app->ProgressPath()), before);
    EXPECT_EQ(
        quillmere::restoreProgress(s.records(), s.session(), s.library(), file, 1 << 20).words,
        300u);
}

// Exports write through names of their own: a learner's file that happens to sit beside the
// target under the names a temporary copy might take is never touched. Working files a stop
// left in the data folder are removed at the next start.
TEST_F(BackupTest, FilesBesideATargetAreTheLearnersAndLeftoversAreOurs) {
    app->Invoke("word.grade", {{"id", "beta"}, {"typed", "beta"}, {"errorCount", 1}});
    for (const char* name : {"b.zip.part", "e.txt.tmp"}) WriteFile(out(name), "the learner's");
    EXPECT_TRUE(Succeeded(call("progress.export", out("b.zip"))));
    EXPECT_TRUE(Succeeded(call("progress.exportErrors", out("e.txt"))));
    for (const char* name : {"b.zip.part", "e.txt.tmp"})
        EXPECT_EQ(ReadFile(out(name)), "the learner's");
    EXPECT_EQ(std::distance(fs::directory_iterator(out("")), {}), 4);

    // An export stopped part-way (the program killed) leaves its copy in the learner's folder,
    // under a name the journal holds; the next start removes it, and nothing else there.
    auto files = dataFiles();
    const fs::path stopped = out("b.zip.unfinished-Xy12Zw");
    WriteFile(stopped, "part of a backup");
    WriteFile(out("c.zip.unfinished-Ab34Cd"), "the learner's, never ours");
    // Lines that name what the program never wrote: another shape, a name whose six characters
    // reach into a folder, a copy's name with no record of the file, and one whose file has
    // been replaced since.
    WriteFile(out("notes.unfinished-") / "a.doc", "the learner's");
    const fs::path unrecorded = out("d.zip.unfinished-Ef56Gh");
    WriteFile(unrecorded, "the learner's");
    const fs::path replaced = out("f.zip.unfinished-Ij78Kl");
    WriteFile(replaced, "the learner's since");
    // The record of a file that was there before under that name: another inode.
    std::string replacedRecord = nimbra::UnfinishedCopyRecord(replaced);
    const auto inodeAt = replacedRecord.rfind('\t') + 1;
    replacedRecord = replacedRecord.substr(0, inodeAt) +
                     std::to_string(std::stoull(replacedRecord.substr(inodeAt)) + 1) + "\n";
    std::ofstream(data() / "unfinished-writes", std::ios::app)
        << nimbra::UnfinishedCopyRecord(stopped) << out("e.txt").string() << "\t1\t2\n"
        << (out("notes.unfinished-") / "a.doc").string() << "\t1\t2\n"
        << unrecorded.string() << "\n"
        << replacedRecord;
    for (const char* leftover :
         {"history.sqlite3.restoring", "history.sqlite3.restoring-wal", "history.sqlite3.export"})
        WriteFile(data() / leftover, "left by a stop");
    app->Start();
    files.erase(std::remove(files.begin(), files.end(), "unfinished-writes"), files.end());
    EXPECT_EQ(dataFiles(), files);
    EXPECT_FALSE(fs::exists(stopped));
    EXPECT_TRUE(fs::exists(out("c.zip.unfinished-Ab34Cd")));
    EXPECT_TRUE(fs::exists(out("e.txt")));  // a name of another shape is never removed
    EXPECT_TRUE(fs::exists(out("notes.unfinished-") / "a.doc"));
    EXPECT_TRUE(fs::exists(unrecorded));
    EXPECT_EQ(ReadFile(replaced), "the learner's since");
}

// The error words and the open list go out as a table for Excel, text to print, or the
// program's own list; each imports again.
// A backup is taken at one moment and written while practice goes on: an answer given after
// it began is recorded as ever and is not in it, neither in its words.json nor its history; a
// second backup or a restore meanwhile is refused, not mixed in.
TEST_F(BackupTest, PracticeGoesOnWhileABackupIsWritten) {
    app->Invoke("word.grade", {{"id", "alpha"}, {"typed", "alpha"}});
    fs::create_directories(out(""));
    quillmere::BackupSnapshot snapshot =
        quillmere::takeBackupSnapshot(app->service().records(), app->service().library());
    app->Invoke("word.known", {{"id", "beta"}});  // after it began
    EXPECT_EQ(HistoryRows(data() / "history.sqlite3"), 2);
    const quillmere::BackupOutcome out1 = quillmere::writeBackup(snapshot, out("then.zip"));
    EXPECT_EQ(out1.words, 1u);
    EXPECT_TRUE(out1.history);
    const Members members = Unzip(out("then.zip"));
    ASSERT_EQ(members.size(), 3u);
    EXPECT_FALSE(Json::parse(members[1].second)["words"].contains("beta"));
    const fs::path history = dir.path() / "then.sqlite3";
    WriteFile(history, members[2].second);
    EXPECT_EQ(HistoryRows(history), 1);
    EXPECT_FALSE(fs::exists(data() / "history.sqlite3.export"));  // its work copy is gone

    // While one is being written (held here until released), another backup and a restore
    // are refused; answers are recorded.
    std::atomic<bool> release{false};
    ASSERT_TRUE(app->service().backups().start(
        quillmere::takeBackupSnapshot(app->service().records(), app->service().library()),
        out("held.zip"), [&](const quillmere::BackupOutcome&, const std::string&) {
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }));
    while (!app->service().backups().busy()) std::this_thread::yield();
    EXPECT_EQ(call("progress.export", out("second.zip"))["error"],
              "正在导出另一份备份，请等它完成");
    EXPECT_EQ(call("progress.restore", out("then.zip"))["error"], "正在导出备份，请等它完成再恢复");
    EXPECT_FALSE(
        app->Invoke("word.grade", {{"id", "alpha"}, {"typed", "alpha"}}).contains("error"));
    EXPECT_EQ(HistoryRows(data() / "history.sqlite3"), 3);
    release = true;
    app->service().backups().wait();
    EXPECT_TRUE(fs::exists(out("held.zip")));
}

TEST_F(BackupTest, ExportsForPeopleAndForImportingAgain) {
    fs::create_directories(out(""));
    EXPECT_EQ(call("progress.exportErrors", out("errors.csv"))["error"], "还没有错词可以导出");
    EXPECT_FALSE(fs::exists(out("errors.csv")));
    app->Invoke("word.grade", {{"id", "beta"}, {"typed", "beta"}, {"errorCount", 1}});
    const std::string today = nimbra::LocalDate(app->now);
    struct Case {
        const char* file;
        std::string text;
    };
    const Case cases[] = {
        {"own.tsv", "# 错词本\nbeta\tn::二\n"},
        {"table.csv",
         "\xEF\xBB\xBF单词,音标,释义,例句,错键,最后出错\r\nbeta,,n. 二,,1," + today + "\r\n"},
        {"text.txt", "# 错词本\r\n\r\n1. beta  n. 二  （错 1 键，" + today + "）\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(call("progress.exportErrors", out(c.file)), (Json{{"words", 1}}));
        EXPECT_EQ(ReadFile(out(c.file)), c.text);
        const Json again = call("book.import", out(c.file));
        EXPECT_EQ(again["total"], 1);
        EXPECT_TRUE(Succeeded(app->Invoke("book.switch", {{"id", again["id"]}})));
        EXPECT_EQ(app->Invoke("word.next")["meaning"], "二");
    }
    EXPECT_EQ(call("book.export", out("list.txt")), (Json{{"words", 1}}));
    EXPECT_EQ(ReadFile(out("list.txt")), "# text\r\n\r\n1. beta  n. 二\r\n");
    EXPECT_FALSE(Succeeded(call("progress.export", dir.path() / "no-such-folder" / "b.zip")));
}

}  // namespace

namespace {

// The learner's recordings travel with a backup: restored on another computer, each word is
// heard in its own recording again. A recording whose bytes are not what its name says, or a
// member outside the recordings, is never kept.
TEST_F(BackupTest, RecordingsTravelWithTheBackup) {
    fs::create_directories(dir.path() / "out");
    std::string error;
    const auto pack = nimbra::ZipBytes(
        {{"alpha.mp3", "ID3 alpha"}, {"beta.ogg", "OggS beta"}, {"gamma.wav", "RIFF gamma"}},
        error);
    WriteFile(dir.path() / "pack.zip", *pack);
    ASSERT_EQ(call("book.import", dir.path() / "pack.zip")["recordings"], 3);
    const std::string url = app->Invoke("speak", {{"text", "alpha"}})["recording"];
    const Json exported = app->Export(out("with-recordings.zip"));
    EXPECT_EQ(exported["recordings"], 3) << exported;

    // Tampered: a recording's bytes changed, one named for a path outside.
    Members members = Unzip(out("with-recordings.zip"));
    for (auto& [name, bytes] : members) {
        if (name == "recordings" + url.substr(11)) bytes = "ID3 something else";
    }
    members.emplace_back("recordings/../words.json", "{}");
    WriteFile(out("tampered.zip"), *nimbra::ZipBytes(members, error));

    TempDir other;
    CommandHarness elsewhere(other.path() / "data", (dir.path() / "words").string());
    const Json restored =
        elsewhere.Invoke("progress.restore", {{"path", out("with-recordings.zip").string()}});
    EXPECT_EQ(restored["recordings"], 3) << restored;
    EXPECT_EQ(elsewhere.Invoke("speak", {{"text", "alpha"}})["recording"], url);
    EXPECT_EQ(ReadFile(other.path() / "data" / "Quillmere" / "recordings" / url.substr(12)),
              "ID3 alpha");

    TempDir third;
    CommandHarness tampered(third.path() / "data", (dir.path() / "words").string());
    const Json partly =
        tampered.Invoke("progress.restore", {{"path", out("tampered.zip").string()}});
    EXPECT_EQ(partly["recordings"], 2) << partly;
    EXPECT_FALSE(tampered.Invoke("speak", {{"text", "alpha"}}).contains("recording"));
    EXPECT_TRUE(tampered.Invoke("speak", {{"text", "beta"}}).contains("recording"));
}

}  // namespace
