// The study history: every answer becomes a row; a history that cannot be used never costs an
// answer or words.json.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <future>
#include <limits>
#include <thread>
#include <tuple>

#include "base/local_day.h"
#include "command_harness.h"
#include "history/history_schema.h"
#include "history/study_history.h"
#include "practice/review_log.h"

namespace {

namespace fs = std::filesystem;
using testing_support::CommandHarness;
using testing_support::ReadFile;
using testing_support::Succeeded;
using testing_support::TempDir;
using testing_support::WriteFile;
using Json = nlohmann::json;

struct Row {
    std::string word, book, action, mode;
    int quality, wrongKeys, hints;
    std::int64_t at, elapsedMs;
    int interval, rating;
};

std::vector<Row> Rows(const fs::path& db) {
    sqlite3* raw = nullptr;
    sqlite3_open_v2(db.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(
        raw,
        "SELECT word, book, action, mode, quality, wrong_keys, hints, at, elapsed_ms,"
        " interval_days, rating FROM answers ORDER BY id",
        -1, &s, nullptr);
    std::vector<Row> rows;
    while (sqlite3_step(s) == SQLITE_ROW) {
        auto text = [&](int i) {
            return std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, i)));
        };
        rows.push_back({text(0), text(1), text(2), text(3), sqlite3_column_int(s, 4),
                        sqlite3_column_int(s, 5), sqlite3_column_int(s, 6),
                        sqlite3_column_int64(s, 7), sqlite3_column_int64(s, 8),
                        sqlite3_column_int(s, 9), sqlite3_column_int(s, 10)});
    }
    sqlite3_finalize(s);
    sqlite3_close(raw);
    return rows;
}

class StudyHistoryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteFile(words() / "cet6.txt", "# Six\nalpha\tn::一\nbeta\tn::二\n");
        app = std::make_unique<CommandHarness>(dir.path() / "data", words().string());
    }
    fs::path words() const { return dir.path() / "words"; }
    fs::path db() const { return dir.path() / "data" / "Quillmere" / "history.sqlite3"; }

    TempDir dir;
    std::unique_ptr<CommandHarness> app;
};

TEST_F(StudyHistoryTest, EveryAnswerIsARow) {
    const Json typed = {{"id", "alpha"},
                        {"typed", "alpha"},
                        {"errorCount", 1},
                        {"hints", 1},
                        {"elapsedMs", 2345.6}};
    app->Invoke("word.grade", typed);  // shown, copied
    app->now += 30;
    app->Invoke("word.grade", typed);  // recalled with a wrong key and a hint
    app->now += 30;
    app->Invoke("settings.set", {{"mode", "dictation"}});
    app->Invoke("word.known", {{"id", "beta"}});
    app->Invoke("word.skip", {{"id", "it's; DROP TABLE answers;--"}});
    app->Invoke("word.skip", {{"id", ""}});  // records nothing
    const auto rows = Rows(db());
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].word, "alpha");
    EXPECT_EQ(rows[0].book, "cet6");
    EXPECT_EQ(rows[0].action, "copy");
    EXPECT_EQ(rows[0].quality, 0);  // never rated
    EXPECT_EQ(rows[0].rating, 0);
    EXPECT_EQ(rows[0].wrongKeys, 1);
    EXPECT_EQ(rows[0].hints, 1);
    EXPECT_EQ(rows[0].elapsedMs, 2345);
    EXPECT_EQ(rows[0].mode, "spelling");
    EXPECT_EQ(rows[0].at, 1'700'000'000);
    EXPECT_EQ(rows[0].interval, 0);
    EXPECT_EQ(rows[1].action, "recall");
    EXPECT_EQ(rows[1].quality, 2);
    EXPECT_EQ(rows[1].rating, 1);  // Again
    EXPECT_EQ(rows[1].interval, 1);
    EXPECT_EQ(rows[2].action, "known");
    EXPECT_EQ(rows[2].rating, 4);
    EXPECT_EQ(rows[2].mode, "dictation");
    EXPECT_EQ(rows[2].interval, 21);
    EXPECT_EQ(rows[2].at, 1'700'000'060);
    EXPECT_EQ(rows[3].action, "skip");
    EXPECT_EQ(rows[3].rating, 1);
    EXPECT_EQ(rows[3].word, "it's; DROP TABLE answers;--");  // data, never SQL

    // Today's count comes from the history, so it survives a restart.
    EXPECT_EQ(app->service().records().wordsToday(), 3);
    app->Start();
    const Json boot = app->Invoke("boot");
    EXPECT_EQ(boot["today"], 3);
    EXPECT_EQ(boot["history"], (Json{{"available", true}}));
    app->now += 3 * 86400;  // another day
    EXPECT_EQ(app->service().records().wordsToday(), 0);
}

// Whatever is wrong with the history, answers go on into words.json, and the page is told.
TEST_F(StudyHistoryTest, AnUnusableHistoryCostsNoAnswer) {
    struct Case {
        const char* name;
        std::function<bool()> plant;  // false: cannot be set up here (skipped)
        bool movedAside;
    };
    sqlite3* locker = nullptr;
    const fs::path mount = dir.path() / "data" / "Quillmere";
    const Case cases[] = {
        {"garbage file",
         [&] {
             WriteFile(db(), std::string(5000, 'x'));
             return true;
         },
         true},
        {"a folder in its place",
         [&] {
             fs::create_directories(db() / "x");
             return true;
         },
         false},
        {"locked by another connection",
         [&] {
             sqlite3_open(db().c_str(), &locker);
             sqlite3_exec(locker,
                          "PRAGMA journal_mode=WAL; CREATE TABLE answers(id INTEGER PRIMARY KEY,"
                          " at, word, book, action, quality, wrong_keys, hints, elapsed_ms, mode,"
                          " interval_days, ease); PRAGMA user_version = 1;"
                          "BEGIN EXCLUSIVE; INSERT INTO answers(at) VALUES (1);",
                          nullptr, nullptr, nullptr);
             return true;
         },
         false},
        {"read-only folder",
         [&] {
             const std::string cmd =
                 "mount -t tmpfs -o size=1m,ro tmpfs '" + mount.string() + "' 2>/dev/null";
             return std::system(cmd.c_str()) == 0;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir.path() / "data");
        fs::create_directories(mount);
        if (!c.plant()) {
            std::cout << "skipped: " << c.name << " cannot be set up here\n";
            continue;
        }
        app->Start();
        const bool readOnly = std::string(c.name) == "read-only folder";
        const Json boot = app->Invoke("boot");
        if (c.movedAside) {
            EXPECT_TRUE(fs::exists(db().string() + ".damaged"));
            EXPECT_EQ(boot["history"]["available"], true);  // a new one was started
        } else if (!readOnly && std::string(c.name) != "locked by another connection") {
            EXPECT_EQ(boot["history"]["available"], false);
            EXPECT_FALSE(boot["history"]["error"].get<std::string>().empty());
            // The statistics say so too, with empty figures rather than an error.
            const Json stats = app->Invoke("stats.history");
            EXPECT_EQ(stats["available"], false);
            EXPECT_FALSE(stats["historyError"].get<std::string>().empty());
            EXPECT_EQ(stats["days"].size(), 84u);
        }
        const Json answer = app->Invoke("word.grade", {{"id", "alpha"}, {"typed", "alpha"}});
        EXPECT_EQ(answer["correct"], true);
        if (!readOnly) {
            EXPECT_FALSE(answer.contains("saved"));
            EXPECT_EQ(app->SavedDocument()["words"]["alpha"]["learning"], 1);  // copied, kept
        }
        if (locker) {
            sqlite3_exec(locker, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(locker);
            locker = nullptr;
        }
        if (readOnly) std::system(("umount '" + mount.string() + "'").c_str());
    }
}

void Exec(const fs::path& file, const std::string& sql, bool keepLog = false) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
        << (message ? message : "");
    sqlite3_free(message);
    if (keepLog) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close(db);
}

std::int64_t Count(const fs::path& file, const char* sql = "SELECT COUNT(*) FROM answers") {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    std::int64_t n = -1;
    sqlite3_exec(
        db, sql,
        [](void* out, int, char** values, char**) {
            *static_cast<std::int64_t*>(out) = values[0] ? std::atoll(values[0]) : -1;
            return 0;
        },
        &n, nullptr);
    sqlite3_close(db);
    return n;
}

constexpr const char* kOldTable =
    "CREATE TABLE answers (id INTEGER PRIMARY KEY, at INTEGER NOT NULL, word TEXT NOT NULL,"
    " book TEXT NOT NULL, action TEXT NOT NULL, quality INTEGER NOT NULL,"
    " wrong_keys INTEGER NOT NULL, hints INTEGER NOT NULL, elapsed_ms INTEGER NOT NULL,"
    " mode TEXT NOT NULL, interval_days INTEGER NOT NULL, ease REAL NOT NULL);"
    "INSERT INTO answers VALUES (NULL, 1, 'apple', 'cet6', 'grade', 5, 0, 0, 900, 'spelling',"
    " 1, 2.5);";

// A file in the history's place that is not a history of ours is kept aside whole and a new
// history started; one of a newer format is left as it is; the unversioned first format is
// taken up.
TEST(HistoryFileTest, FilesInTheHistorysPlace) {
    struct Case {
        const char* name;
        std::string sql;
        enum { Aside, LeftAlone, Migrated } outcome;
    };
    const Case cases[] = {
        {"another program's database", "CREATE TABLE notes(x); INSERT INTO notes VALUES (1);",
         Case::Aside},
        {"our table and a trigger",
         std::string(kOldTable) +
             "CREATE TRIGGER t AFTER INSERT ON answers BEGIN DELETE FROM answers; END;",
         Case::Aside},
        {"our table and a view", std::string(kOldTable) + "CREATE VIEW v AS SELECT * FROM answers;",
         Case::Aside},
        {"an answers table of another shape",
         "CREATE TABLE answers (id INTEGER PRIMARY KEY, at, word);", Case::Aside},
        {"a newer format", std::string(kOldTable) + "PRAGMA user_version = 9;", Case::LeftAlone},
        {"the unversioned first format", kOldTable, Case::Migrated},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path file = dir.path() / "history.sqlite3";
        Exec(file, c.sql);
        const std::string before = ReadFile(file);
        quillmere::StudyHistory history(file);
        switch (c.outcome) {
            case Case::Aside:
                EXPECT_TRUE(history.available()) << history.error();
                EXPECT_EQ(ReadFile(file.string() + ".damaged"), before);
                EXPECT_EQ(Count(file), 0);
                break;
            case Case::LeftAlone:
                EXPECT_FALSE(history.available());
                EXPECT_NE(history.error().find("newer"), std::string::npos) << history.error();
                EXPECT_FALSE(fs::exists(file.string() + ".damaged"));
                break;
            case Case::Migrated:
                EXPECT_TRUE(history.available()) << history.error();
                EXPECT_EQ(Count(file), 1);
                EXPECT_EQ(Count(file, "PRAGMA user_version"), quillmere::kHistoryVersion);
                // The answer of the first format is judged by the rule of its time: clean,
                // and Easy for a quality of 5.
                EXPECT_EQ(Count(file, "SELECT clean FROM answers"), 1);
                {
                    // Its row is left as it was (a heavy history upgrades at once) and read
                    // by that rule.
                    EXPECT_EQ(Count(file, "SELECT rating FROM answers"), -1);
                    std::vector<int> ratings;
                    std::string why;
                    ASSERT_TRUE(quillmere::StudyHistory::eachReview(
                        file, [&](const quillmere::Review& r) { ratings.push_back(r.rating); },
                        why))
                        << why;
                    EXPECT_EQ(ratings, std::vector<int>{4});
                }
                break;
        }
        std::string why;
        EXPECT_EQ(quillmere::StudyHistory::isHistoryFile(file.string() + ".damaged", why), false);
    }
}

// Every format of before as the program of its time wrote it, one answer in it: each opens
// upgraded to the current format with its answer, and with the same tables, columns and
// indexes as a new file, which is made by the same steps from nothing.
TEST(HistoryFileTest, EveryOldFormatUpgradesToWhatANewFileIs) {
    const std::string v1 = std::string(kOldTable) +
                           "CREATE INDEX answers_at ON answers(at);"
                           "CREATE INDEX answers_word ON answers(word, at);"
                           "CREATE INDEX answers_wrong ON answers(word, wrong_keys)"
                           " WHERE wrong_keys > 0; PRAGMA user_version = 1;";
    const std::string v2 = v1 +
                           "ALTER TABLE answers ADD COLUMN clean INTEGER NOT NULL DEFAULT 0;"
                           "UPDATE answers SET clean = 1; PRAGMA user_version = 2;";
    const std::string v3 =
        v2 +
        "CREATE TABLE word_summary (word TEXT PRIMARY KEY, first_at INTEGER NOT NULL,"
        " last_at INTEGER NOT NULL, weak INTEGER NOT NULL, wrong_keys INTEGER NOT NULL,"
        " wrong_answers INTEGER NOT NULL) WITHOUT ROWID;"
        "CREATE INDEX word_summary_weak ON word_summary(last_at DESC, word) WHERE weak;"
        "CREATE INDEX word_summary_wrong ON word_summary(wrong_keys DESC, word)"
        " WHERE wrong_keys > 0;"
        "CREATE INDEX word_summary_first ON word_summary(first_at);"
        "CREATE TABLE day_summary (day INTEGER PRIMARY KEY, answers INTEGER NOT NULL,"
        " clean INTEGER NOT NULL, elapsed_ms INTEGER NOT NULL);"
        "INSERT INTO word_summary VALUES ('apple', 1, 1, 0, 0, 0);"
        "INSERT INTO day_summary VALUES (0, 1, 1, 900); PRAGMA user_version = 3;";
    const std::string v4 =
        v3 +
        "CREATE TABLE model_fit (id INTEGER PRIMARY KEY CHECK (id = 1), fitted_at INTEGER NOT NULL,"
        " reviews INTEGER NOT NULL, parameters TEXT NOT NULL, log_loss REAL NOT NULL,"
        " default_log_loss REAL NOT NULL, used INTEGER NOT NULL); PRAGMA user_version = 4;";
    // Tables, their columns (name, type, not null, default, key) and indexes with theirs.
    const auto shape = [](const fs::path& file) {
        std::vector<std::string> out;
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        const auto rows = [&](const std::string& sql) {
            std::vector<std::string> found;
            sqlite3_stmt* s = nullptr;
            sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
            while (sqlite3_step(s) == SQLITE_ROW) {
                std::string row;
                for (int i = 0; i < sqlite3_column_count(s); ++i) {
                    const auto* text = sqlite3_column_text(s, i);
                    row += std::string(text ? reinterpret_cast<const char*>(text) : "-") + "|";
                }
                found.push_back(row);
            }
            sqlite3_finalize(s);
            return found;
        };
        for (const std::string& object :
             rows("SELECT type, name, tbl_name FROM sqlite_schema ORDER BY name")) {
            out.push_back(object);
            const std::string name =
                object.substr(object.find('|') + 1,
                              object.find('|', object.find('|') + 1) - object.find('|') - 1);
            const bool table = object.rfind("table|", 0) == 0;
            for (const std::string& column :
                 rows(std::string(table ? "PRAGMA table_xinfo(" : "PRAGMA index_xinfo(") + name +
                      ")"))
                out.push_back("  " + column);
        }
        out.push_back("version " + rows("PRAGMA user_version").front());
        sqlite3_close(db);
        return out;
    };
    TempDir dir;
    const fs::path fresh = dir.path() / "new.sqlite3";
    { quillmere::StudyHistory made(fresh); }
    const auto expected = shape(fresh);
    ASSERT_GT(expected.size(), 30u);
    int format = 0;
    for (const std::string& sql : {std::string(kOldTable), v1, v2, v3, v4}) {
        SCOPED_TRACE("format " + std::to_string(format++));
        const fs::path file = dir.path() / ("old" + std::to_string(format) + ".sqlite3");
        Exec(file, sql);
        {
            quillmere::StudyHistory history(file);
            ASSERT_TRUE(history.available()) << history.error();
            EXPECT_EQ(history.weakCount(), 0);  // its one answer was clean
        }
        EXPECT_EQ(shape(file), expected);
        EXPECT_EQ(Count(file), 1);
        EXPECT_EQ(Count(file, "SELECT COUNT(*) FROM word_summary"), 1);
    }
}

// A long history of before the summaries, at the first start of a version that makes them:
// the first word does not wait for the upgrade; what only shows the history says it is being
// prepared; an answer given meanwhile waits for it and is kept; the records' memory states are
// replayed from the upgraded history, not guessed from their ease.
TEST(HistoryFileTest, ALongUpgradeRunsWhileTheLearnerPractises) {
    TempDir dir;
    const fs::path data = dir.path() / "data" / "Quillmere";
    fs::create_directories(data);
    const std::int64_t now = 1'700'000'000;
    const auto at = [&](std::int64_t ago) { return std::to_string(now - ago); };
    Exec(data / "history.sqlite3",
         std::string(kOldTable) +
             "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1999)"
             " INSERT INTO answers (at, word, book, action, quality, wrong_keys, hints,"
             " elapsed_ms, mode, interval_days, ease) SELECT d.at, 'w' || n.i, 'cet6', 'grade', 4,"
             " 0, 0, 900, 'spelling', 6, 2.5 FROM n, (SELECT " +
             at(10 * 86400) + " AS at UNION ALL SELECT " + at(4 * 86400) +
             ") AS d;"
             "INSERT INTO answers VALUES (NULL, " +
             at(60) + ", 'w1', 'cet6', 'grade', 3, 2, 0, 900, 'spelling', 1, 2.3);");
    Json words = Json::object();
    for (int i = 0; i < 2000; ++i) {
        words["w" + std::to_string(i)] = {
            {"reps", 2}, {"ease", 2.5}, {"interval", 6}, {"nextDue", now + 86400}};
    }
    WriteFile(data / "words.json", Json{{"version", 1}, {"words", words}}.dump());

    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    CommandHarness app(dir.path() / "data", "", [released](const fs::path& file) {
        released.wait();
        return std::make_unique<quillmere::StudyHistory>(file);
    });
    app.now = now;
    const Json boot = app.Invoke("boot");
    EXPECT_EQ(boot["history"], (Json{{"available", false}, {"preparing", true}}));
    EXPECT_FALSE(boot.contains("today"));  // the page counts the session's own meanwhile
    const std::string first = app.Invoke("word.next").value("id", "");
    ASSERT_FALSE(first.empty());
    for (const char* command : {"stats.history", "errors.list", "stats.memory"}) {
        const Json answer = app.Invoke(command);
        EXPECT_EQ(answer["available"], false) << command;
        EXPECT_EQ(answer["preparing"], true) << command;
    }

    std::atomic<bool> answered = false;
    std::thread learner([&] {
        app.Invoke("word.grade", {{"id", first}, {"typed", first}});
        answered = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(answered);  // it waits for the history, not the other way round
    release.set_value();
    learner.join();

    const Json stats = app.Invoke("stats.history");
    EXPECT_EQ(stats["available"], true);
    EXPECT_FALSE(stats.contains("preparing"));
    EXPECT_EQ(stats["today"]["answers"], 2);  // the one from before and the one meanwhile
    EXPECT_EQ(app.Invoke("errors.list")["words"][0]["word"], "w1");  // its wrong keys today
    // The first format's one answer, two of each word's, w1's today, the one meanwhile.
    EXPECT_EQ(Count(data / "history.sqlite3"), 1 + 2 * 2000 + 1 + 1);
    Json records;
    for (int tries = 0; tries < 200; ++tries) {
        records = app.SavedDocument()["words"];
        if (records["w2"].value("stability", 0.0) > 0) break;
        app.Invoke("word.next");
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    EXPECT_EQ(records["w2"]["lastReview"], now - 4 * 86400);  // from its answers
}

// A history of format 4, before answers carried their rating: each answer gets the rating the
// schedule took from it then, and reads as a recall only where the word was hidden.
TEST(HistoryFileTest, TheRatingsOfAnEarlierFormatAreThoseOfTheirTime) {
    TempDir dir;
    const fs::path file = dir.path() / "history.sqlite3";
    const struct {
        const char* action;
        int quality;
        const char* mode;
        int rating;
    } rows[] = {{"grade", 5, "spelling", 4}, {"grade", 4, "dictation", 3},
                {"grade", 3, "spelling", 2}, {"grade", 2, "dictation", 1},
                {"known", 0, "spelling", 4}, {"skip", 0, "dictation", 1}};
    {
        quillmere::StudyHistory history(file);
        std::int64_t at = 1'700'000'000;
        for (const auto& r : rows)
            ASSERT_TRUE(history.record(
                {at++, "w", "cet6", r.action, r.quality, 0, 0, 0, r.mode, 1, 2.5, false, 0}));
    }
    Exec(file,
         "DROP INDEX answers_origin; DROP TABLE takebacks; DROP TABLE setting_changes;"
         "ALTER TABLE answers DROP COLUMN claim; ALTER TABLE answers DROP COLUMN slot;"
         "ALTER TABLE answers DROP COLUMN accuracy; ALTER TABLE answers DROP COLUMN seq;"
         "ALTER TABLE answers DROP COLUMN device; ALTER TABLE answers DROP COLUMN rating;"
         "PRAGMA user_version = 4;");
    quillmere::StudyHistory migrated(file);
    ASSERT_TRUE(migrated.available()) << migrated.error();
    EXPECT_EQ(Count(file, "PRAGMA user_version"), quillmere::kHistoryVersion);
    std::vector<std::pair<int, bool>> read;
    std::string why;
    ASSERT_TRUE(quillmere::StudyHistory::eachReview(
        file,
        [&](const quillmere::Review& r) {
            read.push_back({r.rating, quillmere::isRecallEvidence(
                                          {r.word, r.at, r.action, r.rating, r.mode, r.interval})});
        },
        why))
        << why;
    const std::vector<std::pair<int, bool>> expected = {{4, false}, {3, true},  {2, false},
                                                        {1, true},  {4, false}, {1, true}};
    EXPECT_EQ(read, expected);
}

// Another process holding the history locked, at a write (WAL) or already at the open (a
// rollback journal, as a restore leaves it): answers wait in memory and are all written once
// the lock is gone; none is dropped, and the window never waits long.
TEST(HistoryFileTest, AnswersWaitForALockAndAreWrittenAfterIt) {
    for (const char* journal : {"WAL", "DELETE"}) {
        SCOPED_TRACE(journal);
        TempDir dir;
        const fs::path file = dir.path() / "history.sqlite3";
        { quillmere::StudyHistory created(file); }
        Exec(file, std::string("PRAGMA journal_mode=") + journal + ";");
        sqlite3* locker = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &locker), SQLITE_OK);
        const bool atOpen = std::string(journal) == "DELETE";
        ASSERT_EQ(sqlite3_exec(locker, atOpen ? "BEGIN EXCLUSIVE" : "BEGIN IMMEDIATE", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
        quillmere::Answer answer;
        answer.word = "w";
        {
            quillmere::StudyHistory history(file);
            EXPECT_EQ(history.available(), !atOpen);
            EXPECT_TRUE(history.record(answer));
            EXPECT_TRUE(history.record(answer));
            EXPECT_EQ(history.waiting(), 2u);
            sqlite3_exec(locker, "ROLLBACK", nullptr, nullptr, nullptr);
            EXPECT_TRUE(history.record(answer));
            EXPECT_EQ(history.waiting(), 0u);
            EXPECT_TRUE(history.available());
            EXPECT_EQ(history.wordsSince(0), 1);  // three answers, one word
            // Locked again at the close: the last try waits longer, and gets it once free.
            sqlite3_exec(locker, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            EXPECT_TRUE(history.record(answer));
            sqlite3_exec(locker, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        sqlite3_close(locker);
        EXPECT_EQ(Count(file), 4);
    }
}

// A write-ahead log left beside the history by another database would replace every page it
// holds: the history is kept aside with the log, unchanged, and a new one started.
TEST(HistoryFileTest, AForeignWriteAheadLogCostsNoAnswer) {
    TempDir dir;
    const fs::path file = dir.path() / "history.sqlite3";
    {
        quillmere::StudyHistory history(file);
        quillmere::Answer answer;
        answer.word = "w";
        for (int i = 0; i < 20; ++i) {
            answer.at = i;
            ASSERT_TRUE(history.record(answer));
        }
    }
    ASSERT_FALSE(fs::exists(file.string() + "-wal"));
    const fs::path other = dir.path() / "other.db";
    Exec(other, "PRAGMA journal_mode=WAL; CREATE TABLE notes(x); INSERT INTO notes VALUES (1);",
         true);
    fs::copy_file(other.string() + "-wal", file.string() + "-wal");

    quillmere::StudyHistory history(file);
    EXPECT_TRUE(history.available()) << history.error();
    EXPECT_EQ(history.wordsSince(0), 0);
    const fs::path aside = dir.path() / "alone.sqlite3";
    fs::copy_file(file.string() + ".damaged", aside);  // without the foreign log
    EXPECT_EQ(Count(aside), 20);
}
}  // namespace

namespace {

// A word failed in this session comes back after three to five other words, until it is
// typed cleanly; then only its schedule brings it back.
TEST(RelearningTest, AFailedWordComesBackSoonUntilTypedCleanly) {
    TempDir dir;
    // Enough new words that the schedule alone never needs to repeat one here.
    std::string list = "# Forty\n";
    for (int i = 0; i < 40; ++i) list += "w" + std::to_string(i) + "\tn::词\n";
    WriteFile(dir.path() / "words" / "cet6.txt", list);
    CommandHarness app(dir.path() / "data", (dir.path() / "words").string());
    const auto next = [&] { return app.Invoke("word.next")["id"].get<std::string>(); };
    const auto clean = [&](const std::string& id) {
        app.Invoke("word.grade", {{"id", id}, {"typed", id}, {"elapsedMs", 100}});
    };

    const std::string failed = next();
    app.Invoke("word.grade", {{"id", failed}, {"typed", failed}, {"errorCount", 3}});
    int gap = 0;
    for (std::string id = next(); id != failed; id = next()) {
        clean(id);
        ASSERT_LE(++gap, 5) << "came back too late";
    }
    EXPECT_GE(gap, 3);

    // Hints keep it coming, across a restart of the program; a clean answer lets it go.
    app.Invoke("word.grade", {{"id", failed}, {"typed", failed}, {"hints", 1}});
    app.Start();
    gap = 0;
    for (std::string id = next(); id != failed; id = next()) {
        clean(id);
        ASSERT_LE(++gap, 5) << "forgotten at the restart";
    }
    clean(failed);
    for (int i = 0; i < 12; ++i) {
        const std::string id = next();
        EXPECT_NE(id, failed);
        clean(id);
    }
}

}  // namespace

namespace {

// The error book: words with a wrong key, hint, failure or skip among their last three
// answers, most recent first; two clean answers in a row take a word out.
TEST_F(StudyHistoryTest, TheErrorBook) {
    const auto errorBook = [&] {
        for (const Json& book : app->Invoke("book.list")) {
            if (book["id"] == "错词本") return book;
        }
        return Json();
    };
    EXPECT_EQ(errorBook(), (Json{{"id", "错词本"},
                                 {"name", "错词本"},
                                 {"level", "复习"},
                                 {"total", 0},
                                 {"learning", 0},
                                 {"young", 0},
                                 {"mastered", 0},
                                 {"path", ""},
                                 {"own", false}}));
    EXPECT_EQ(app->Invoke("book.switch", {{"id", "错词本"}})["total"], 0);  // empty, but opens
    EXPECT_EQ(app->Invoke("word.next"), (Json{{"id", ""}}));
    app->Invoke("book.switch", {{"id", "cet6"}});

    const auto grade = [&](const std::string& id, int wrong) {
        app->now += 10;
        app->Invoke("word.grade",
                    {{"id", id}, {"typed", id}, {"errorCount", wrong}, {"elapsedMs", 1}});
    };
    grade("alpha", 2);
    grade("beta", 0);
    app->now += 10;
    app->Invoke("word.skip", {{"id", "gamma"}});  // a word of no list
    EXPECT_EQ(errorBook()["total"], 2);
    const Json switched = app->Invoke("book.switch", {{"id", "错词本"}});
    EXPECT_EQ(switched["total"], 2);
    EXPECT_EQ(app->service().session().active().entries[0].spelling, "gamma");  // most recent first
    EXPECT_EQ(app->service().session().active().entries[1].spelling, "alpha");
    EXPECT_EQ(app->service().session().active().entries[1].meaning, "一");  // from its list
    EXPECT_EQ(app->service().session().active().entries[0].meaning, "");

    grade("alpha", 0);
    EXPECT_EQ(errorBook()["total"], 2);  // one clean answer is not enough
    grade("alpha", 0);
    EXPECT_EQ(errorBook()["total"], 1);  // two in a row: out
    grade("alpha", 1);
    EXPECT_EQ(errorBook()["total"], 2);  // and back in after a wrong key
}

// 撤销 takes the last answer back: the record, the relearning queue, words.json, the history and
// its counts are as before it, and the word is asked again; only that answer, only soon, only
// in the book it was given in.
TEST_F(StudyHistoryTest, UndoTakesTheLastAnswerBack) {
    const auto grade = [&](const std::string& id, int wrong) {
        app->now += 5;
        return app->Invoke("word.grade",
                           {{"id", id}, {"typed", id}, {"errorCount", wrong}, {"elapsedMs", 900}});
    };
    app->Invoke("settings.set", {{"mode", "dictation"}});  // recalls from the first answer
    grade("alpha", 0);
    const quillmere::WordProgress alphaBefore = *app->service().records().record("alpha");
    const Json savedBefore = app->SavedDocument();

    // A failed answer to a word met before, and one to a word never met.
    for (const auto& [word, met] : {std::pair{"alpha", true}, std::pair{"beta", false}}) {
        SCOPED_TRACE(word);
        grade(word, 3);
        EXPECT_FALSE(app->service().records().relearning().empty());
        const Json undone = app->Invoke("word.undo", {{"mode", "dictation"}});
        ASSERT_TRUE(Succeeded(undone)) << undone;
        EXPECT_EQ(undone["word"]["id"], word);  // asked again
        EXPECT_EQ(undone["word"]["mode"], "dictation");
        EXPECT_EQ(undone["today"], 1);  // alpha's first answer is left
        const auto* record = app->service().records().record(word);
        if (met) {
            ASSERT_TRUE(record);
            EXPECT_EQ(*record, alphaBefore);
        } else {
            EXPECT_FALSE(record);
        }
        EXPECT_TRUE(app->service().records().relearning().empty());
        EXPECT_EQ(app->SavedDocument()["words"], savedBefore["words"]);
        EXPECT_EQ(Rows(db()).size(), 1u);
        EXPECT_EQ(app->service().records().weakCount(), 0);
        const auto stats = app->service().records().historyStats(1, 5);
        EXPECT_EQ(stats.todayAnswers, 1);
        EXPECT_EQ(stats.todayMs, 900);
        EXPECT_TRUE(stats.wrongWords.empty());
        // One answer back, not two.
        EXPECT_FALSE(Succeeded(app->Invoke("word.undo")));
    }

    grade("beta", 0);
    app->now += quillmere::PracticeSession::kUndoSeconds + 1;
    EXPECT_FALSE(Succeeded(app->Invoke("word.undo")));  // too late
    grade("beta", 0);
    app->Invoke("book.switch", {{"id", "错词本"}});
    app->Invoke("book.switch", {{"id", "cet6"}});
    EXPECT_FALSE(Succeeded(app->Invoke("word.undo")));  // given in a book left since
    EXPECT_EQ(Rows(db()).size(), 3u);
}

// A words.json from before the memory model: each record gets its state by replaying its
// answers where the history has them, else from its ease; the scheduler can be switched and
// back without a record changing.
TEST_F(StudyHistoryTest, OldRecordsGetAMemoryStateAndTheSchedulerSwitchesBack) {
    app->Invoke("settings.set", {{"mode", "dictation"}});
    app->Invoke("word.grade", {{"id", "alpha"}, {"typed", "alpha"}, {"elapsedMs", 99999}});
    app->now += 3 * 86400;
    app->Invoke("word.grade", {{"id", "alpha"}, {"typed", "alpha"}, {"errorCount", 1}});
    const quillmere::WordProgress alpha = *app->service().records().record("alpha");
    EXPECT_GT(alpha.stability, 0.0);

    // As an earlier version wrote it: no model keys, and a word the history never saw.
    Json old = app->SavedDocument();
    for (auto& [word, record] : old["words"].items()) {
        for (const char* key : {"stability", "difficulty", "lastReview"}) record.erase(key);
    }
    old["words"]["beta"] = {{"reps", 2},
                            {"ease", 2.5},
                            {"interval", 6},
                            {"mastery", 1},
                            {"nextDue", app->now + 2 * 86400}};
    old["settings"].erase("scheduler");
    WriteFile(app->ProgressPath(), old.dump());
    app->Start();
    const auto& records = app->service().records();
    EXPECT_NEAR(records.record("alpha")->stability, alpha.stability, 1e-9);
    EXPECT_NEAR(records.record("alpha")->difficulty, alpha.difficulty, 1e-9);
    EXPECT_EQ(records.record("alpha")->lastReview, alpha.lastReview);
    EXPECT_EQ(records.record("alpha")->nextDue, alpha.nextDue);  // nothing moved at the upgrade
    EXPECT_EQ(records.record("beta")->stability, 6.0);
    EXPECT_EQ(records.record("beta")->lastReview, app->now - 4 * 86400);
    EXPECT_EQ(app->SavedDocument()["words"]["beta"]["stability"], 6.0);  // kept from now on

    const quillmere::WordRecords before = records.store().words;
    EXPECT_EQ(app->Invoke("settings.set", {{"scheduler", "sm2"}})["scheduler"], "sm2");
    EXPECT_EQ(records.record("alpha")->nextDue, alpha.lastReview + alpha.interval * 86400);
    app->Invoke("settings.set", {{"scheduler", "fsrs"}});
    EXPECT_EQ(records.store().words, before);
}

// The error book's list: each weak word with its meaning from the lists, wrong keys, last answer.
TEST_F(StudyHistoryTest, TheErrorBookList) {
    app->Invoke("word.grade", {{"id", "alpha"}, {"typed", "alpha"}, {"errorCount", 2}});
    app->now += 60;
    app->Invoke("word.skip", {{"id", "gamma"}});
    const Json list = app->Invoke("errors.list");
    EXPECT_EQ(list["available"], true);
    EXPECT_EQ(list["total"], 2);
    ASSERT_EQ(list["words"].size(), 2u);
    EXPECT_EQ(list["words"][0], (Json{{"word", "gamma"},
                                      {"phonetic", ""},
                                      {"pos", ""},
                                      {"meaning", ""},
                                      {"wrongKeys", 0},
                                      {"lastAt", app->now}}));
    EXPECT_EQ(list["words"][1]["meaning"], "一");
    EXPECT_EQ(list["words"][1]["wrongKeys"], 2);
    EXPECT_EQ(list["words"][1]["lastAt"], app->now - 60);
}

// Local noon `daysAgo` days before a fixed day: far from midnight whatever the clocks do.
std::int64_t LocalNoon(int daysAgo) {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 10 - daysAgo;
    t.tm_hour = 12;
    t.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&t));
}

std::int64_t LocalMidnight(std::int64_t noon) {
    return noon - 12 * 3600;
}

quillmere::Answer Graded(std::int64_t at, const std::string& word, int wrongKeys = 0, int hints = 0,
                         std::int64_t ms = 0) {
    const int quality = wrongKeys + hints ? 3 : 4;
    return {at,
            word,
            "cet6",
            "recall",
            quality,
            wrongKeys,
            hints,
            ms,
            "spelling",
            1,
            2.5,
            wrongKeys + hints == 0,
            wrongKeys + hints ? 2 : 4};
}

TEST_F(StudyHistoryTest, StatisticsOfAKnownHistory) {
    quillmere::StudyHistory history(dir.path() / "fixture.sqlite3");
    const std::int64_t now = LocalNoon(0);
    const quillmere::Answer answers[] = {
        Graded(LocalNoon(3), "gamma"),
        Graded(LocalNoon(1), "alpha", 2),
        {LocalNoon(1) + 60, "beta", "cet6", "known", 0, 0, 0, 0, "spelling", 21, 2.5, true},
        Graded(LocalMidnight(now) + 1, "alpha", 1, 1, 30'000),  // the first second of today
        Graded(now - 60, "delta", 0, 0, 90'000),
        {now - 30, "beta", "cet6", "skip", 0, 0, 0, 0, "dictation", 0, 2.3},
        Graded(LocalMidnight(now) - 1, "epsilon", 4),  // the last second of yesterday
    };
    for (const auto& a : answers) ASSERT_TRUE(history.record(a));

    const auto stats = history.stats(now, 7, 3);
    EXPECT_EQ(stats.todayAnswers, 3);
    EXPECT_EQ(stats.todayNewWords, 1);  // delta; alpha and beta were answered before
    EXPECT_EQ(stats.todayMs, 120'000);
    EXPECT_EQ(stats.todayClean, 1);  // alpha had a wrong key, beta was skipped
    EXPECT_EQ(stats.streak, 2);      // today and yesterday; two days ago is empty
    EXPECT_EQ(stats.days, (std::vector<std::int64_t>{0, 0, 0, 1, 0, 3, 3}));
    ASSERT_EQ(stats.wrongWords.size(), 2u);
    EXPECT_EQ(stats.wrongWords[0].word, "epsilon");
    EXPECT_EQ(stats.wrongWords[0].wrongKeys, 4);
    EXPECT_EQ(stats.wrongWords[1].word, "alpha");
    EXPECT_EQ(stats.wrongWords[1].wrongKeys, 3);
    EXPECT_EQ(stats.wrongWords[1].answers, 2);
}

TEST_F(StudyHistoryTest, TheStreak) {
    struct Case {
        std::vector<int> daysStudied;  // days ago
        int streak;
    };
    const Case cases[] = {
        {{}, 0},     {{0}, 1},          {{1, 2}, 2},  // today not yet studied: kept
        {{2, 3}, 0}, {{0, 1, 2, 4}, 3}, {{0, 0, 1}, 2},
    };
    int n = 0;
    for (const Case& c : cases) {
        quillmere::StudyHistory history(dir.path() / ("streak" + std::to_string(n++)));
        for (int ago : c.daysStudied) history.record(Graded(LocalNoon(ago) - 3600, "w"));
        const std::int64_t now = LocalNoon(0);
        EXPECT_EQ(history.stats(now, 7, 20).streak, c.streak)
            << ::testing::PrintToString(c.daysStudied);
    }
}

// The page's figures through the bridge: the history's, and the schedule's from words.json.
TEST_F(StudyHistoryTest, StatisticsCommands) {
    app->Invoke("settings.set", {{"dailyGoal", 40}, {"mode", "dictation"}});
    app->Invoke("word.grade",
                {{"id", "alpha"}, {"typed", "alpha"}, {"errorCount", 2}, {"elapsedMs", 45'000}});
    app->Invoke("word.known", {{"id", "beta"}});
    const Json h = app->Invoke("stats.history");
    EXPECT_EQ(h["available"], true);
    EXPECT_EQ(h["goal"], 40);
    EXPECT_EQ(
        h["today"],
        (Json{{"answers", 2}, {"words", 2}, {"newWords", 2}, {"minutes", 1}, {"accuracy", 0.5}}));
    EXPECT_EQ(h["streak"], 1);
    EXPECT_EQ(h["days"].size(), 84u);
    EXPECT_EQ(h["days"].back(), 2);
    EXPECT_EQ(h["wrongWords"], (Json::array({{{"word", "alpha"},
                                              {"wrongKeys", 2},
                                              {"answers", 1},
                                              {"pos", "n"},
                                              {"meaning", "一"}}})));

    const Json sched = app->Invoke("stats.schedule");
    ASSERT_EQ(sched["due"].size(), 14u);
    EXPECT_EQ(sched["due"][0], 1);  // alpha, failed: again today, in its steps
    EXPECT_EQ(sched["due"][8], 1);  // beta, known: Easy's first eight days
    EXPECT_EQ(sched["books"],
              (Json::array({{{"id", "cet6"}, {"name", "Six"}, {"mastered", 0}, {"total", 2}}})));
}

// The figures as they were read before the history kept summaries: straight from the answers.
struct Reference {
    std::vector<std::string> weak;
    std::vector<std::tuple<std::string, std::int64_t, std::int64_t>> wrong;
    quillmere::HistoryStats stats;
};

Reference ReadAnswersAsBefore(const fs::path& file, std::int64_t now, int dayCount) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    const auto each = [&](const std::string& sql, auto&& row) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
        while (sqlite3_step(s) == SQLITE_ROW) row(s);
        sqlite3_finalize(s);
    };
    const auto text = [](sqlite3_stmt* s, int i) {
        return std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, i)));
    };
    const auto count = [&](const std::string& sql) {
        std::int64_t n = 0;
        each(sql, [&](sqlite3_stmt* s) { n = sqlite3_column_int64(s, 0); });
        return n;
    };
    Reference r;
    each(
        "WITH recent AS (SELECT word, at, clean, ROW_NUMBER() OVER (PARTITION BY word ORDER BY"
        " at DESC, id DESC) AS n FROM answers) SELECT word FROM recent WHERE n <= 3 GROUP BY"
        " word HAVING SUM(NOT clean) > 0 AND SUM(CASE WHEN n <= 2 AND clean THEN 1 ELSE 0 END)"
        " < 2 ORDER BY MAX(at) DESC, word",
        [&](sqlite3_stmt* s) { r.weak.push_back(text(s, 0)); });
    each(
        "SELECT word, SUM(wrong_keys) AS wrong, COUNT(*) FROM answers WHERE wrong_keys > 0"
        " GROUP BY word ORDER BY wrong DESC, word LIMIT 20",
        [&](sqlite3_stmt* s) {
            r.wrong.emplace_back(text(s, 0), sqlite3_column_int64(s, 1),
                                 sqlite3_column_int64(s, 2));
        });
    const std::string today = std::to_string(nimbra::LocalMidnight(now));
    r.stats.todayAnswers = count("SELECT COUNT(*) FROM answers WHERE at >= " + today);
    r.stats.todayMs =
        count("SELECT COALESCE(SUM(elapsed_ms), 0) FROM answers WHERE at >= " + today);
    r.stats.todayClean = count("SELECT COALESCE(SUM(clean), 0) FROM answers WHERE at >= " + today);
    r.stats.todayNewWords =
        count("SELECT COUNT(DISTINCT word) FROM answers AS a WHERE at >= " + today +
              " AND NOT EXISTS (SELECT 1 FROM answers AS b WHERE b.word = a.word AND b.at < " +
              today + ")");
    const auto between = [&](std::int64_t from, std::int64_t to) {
        return count("SELECT COUNT(*) FROM answers WHERE at >= " + std::to_string(from) +
                     " AND at < " + std::to_string(to));
    };
    for (int ago = dayCount - 1; ago >= 0; --ago) {
        r.stats.days.push_back(between(nimbra::LocalMidnight(now, -ago),
                                       ago == 0 ? std::numeric_limits<std::int64_t>::max()
                                                : nimbra::LocalMidnight(now, 1 - ago)));
    }
    const auto studied = [&](int ago) {
        return between(nimbra::LocalMidnight(now, -ago), nimbra::LocalMidnight(now, 1 - ago)) > 0;
    };
    for (int ago = studied(0) ? 0 : 1; studied(ago); ++ago) ++r.stats.streak;
    sqlite3_close(db);
    return r;
}

// The error book, the words typed worst and the day figures come from summaries kept with each
// answer: they equal what the answers themselves say, for a history that had no summaries (made
// once when it is opened) and after each later answer, a clock put back among them.
TEST(HistorySummaryTest, TheSummariesSayWhatTheAnswersSay) {
    TempDir dir;
    const fs::path file = dir.path() / "history.sqlite3";
    const std::int64_t now = LocalNoon(0);
    Exec(file, std::string(kOldTable) +
                   "ALTER TABLE answers ADD COLUMN clean INTEGER NOT NULL DEFAULT 0;"
                   "DELETE FROM answers; PRAGMA user_version = 2;");
    std::uint32_t seed = 12345;
    const auto next = [&](std::uint32_t below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % below;
    };
    const auto randomAnswer = [&] {
        // Nine days back to two hours ahead of now; some answers just either side of midnight.
        std::int64_t at = now - static_cast<std::int64_t>(next(9 * 86400)) + 7200;
        if (next(5) == 0) at = nimbra::LocalMidnight(now, -static_cast<int>(next(9))) - 1 + next(3);
        const int wrong = next(3) == 0 ? static_cast<int>(next(4)) : 0;
        const int hints = next(8) == 0 ? 1 : 0;
        auto a = Graded(at, "w" + std::to_string(next(12)), wrong, hints, next(5000));
        if (next(6) == 0) a.action = "skip", a.clean = false, a.quality = 0;
        if (next(9) == 0) a.action = "known", a.clean = true, a.quality = 0;
        return a;
    };
    {
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        for (int i = 0; i < 300; ++i) {
            const auto a = randomAnswer();
            const std::string sql = "INSERT INTO answers VALUES (NULL, " + std::to_string(a.at) +
                                    ", '" + a.word + "', 'cet6', '" + a.action + "', " +
                                    std::to_string(a.quality) + ", " + std::to_string(a.wrongKeys) +
                                    ", " + std::to_string(a.hints) + ", " +
                                    std::to_string(a.elapsedMs) + ", 'spelling', 1, 2.5, " +
                                    (a.clean ? "1" : "0") + ")";
            sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
        }
        sqlite3_close(db);
    }
    const auto expectSame = [&](quillmere::StudyHistory& history, const char* when) {
        SCOPED_TRACE(when);
        const Reference before = ReadAnswersAsBefore(file, now, 14);
        EXPECT_EQ(history.weakWords(), before.weak);
        EXPECT_EQ(history.weakCount(), static_cast<std::int64_t>(before.weak.size()));
        const auto stats = history.stats(now, 14, 20);
        std::vector<std::tuple<std::string, std::int64_t, std::int64_t>> wrong;
        for (const auto& w : stats.wrongWords) wrong.emplace_back(w.word, w.wrongKeys, w.answers);
        EXPECT_EQ(wrong, before.wrong);
        EXPECT_EQ(stats.todayAnswers, before.stats.todayAnswers);
        EXPECT_EQ(stats.todayNewWords, before.stats.todayNewWords);
        EXPECT_EQ(stats.todayMs, before.stats.todayMs);
        EXPECT_EQ(stats.todayClean, before.stats.todayClean);
        EXPECT_EQ(stats.days, before.stats.days);
        EXPECT_EQ(stats.streak, before.stats.streak);
    };
    quillmere::StudyHistory history(file);
    ASSERT_TRUE(history.available()) << history.error();
    EXPECT_EQ(Count(file, "PRAGMA user_version"), quillmere::kHistoryVersion);
    expectSame(history, "summaries made when the history is opened");
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(history.record(randomAnswer()));
    expectSame(history, "summaries kept with each answer");
    // An answer taken back (an undo) leaves the summaries as if it had never been given.
    for (int i = 0; i < 60; ++i) {
        const auto a = randomAnswer();
        ASSERT_TRUE(history.record(a));
        auto later = randomAnswer();
        later.word = a.word;
        later.at = a.at + 1;
        if (i % 3 == 0) {
            ASSERT_TRUE(history.record(later));
        }
        EXPECT_EQ(history.takeBack(a.word, a.at), i % 3 != 0);  // not when another came after
    }
    EXPECT_FALSE(history.takeBack("w0", 1));  // not that word's last answer
    expectSame(history, "answers taken back");
}

// The statistics' figures of the memory model are made off the command thread; a fit on
// request is kept with the history and used from the next start when it predicts better.
TEST_F(StudyHistoryTest, TheMemoryModelIsMeasuredAndFittedInTheBackground) {
    const auto settled = [&](const char* command) {
        Json answer = app->Invoke(command);
        for (int i = 0; i < 500 && answer["working"] == true; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            answer = app->Invoke("stats.memory");
        }
        return answer;
    };
    app->Invoke("word.grade", {{"id", "alpha"}, {"typed", "alpha"}});  // a copy: no evidence
    app->Invoke("word.grade", {{"id", "alpha"}, {"typed", "alpha"}});  // its first recall
    app->now += 2 * 86400;
    app->Invoke("word.grade", {{"id", "alpha"}, {"typed", "alpha"}, {"errorCount", 3}});
    Json memory = settled("stats.memory");
    EXPECT_EQ(memory["judged"], 1);
    EXPECT_EQ(memory["reviews30"], 1);
    EXPECT_EQ(memory["retention30"], 0.0);
    // What the model expected of that review: two days after a first Good.
    EXPECT_NEAR(memory["predicted30"].get<double>(),
                quillmere::fsrs::retrievability(2, quillmere::fsrs::kDefaultParameters[2]), 5e-4);
    EXPECT_EQ(memory["needed"], 400);
    memory = settled("memory.fit");
    EXPECT_FALSE(memory.contains("fit"));  // too few reviews to fit

    // A learner who reviews 300 words ten times each, forgetting one review in four.
    {
        quillmere::StudyHistory history(db());
        for (int w = 0; w < 300; ++w) {
            for (int r = 0; r < 10; ++r) {
                auto a = Graded(app->now - (10 - r) * 5 * 86400, "w" + std::to_string(w));
                if ((w + r) % 4 == 0) a.quality = 2, a.rating = 1, a.clean = false;
                history.record(a);
            }
        }
    }
    app->Start();
    memory = settled("memory.fit");
    ASSERT_TRUE(memory.contains("fit")) << memory;
    EXPECT_EQ(memory["fit"]["reviews"], 2701);
    EXPECT_EQ(Count(db(), "SELECT COUNT(*) FROM model_fit"), 1);
    const bool used = memory["fit"]["used"];
    EXPECT_EQ(used, memory["fit"]["logLoss"] < memory["fit"]["defaultLogLoss"]);
    app->Start();
    EXPECT_EQ(app->Invoke("stats.memory")["fit"]["used"], used);  // kept with the history

    // Days later, with no review since, the fit a start makes of its own is not made again: the
    // last one stands, as of now.
    app->now += 3 * 86400;
    app->Start();
    memory = settled("stats.memory");
    const auto status = app->service().records().memory();
    ASSERT_TRUE(status.report);
    EXPECT_TRUE(status.report->fitSkipped);
    EXPECT_EQ(memory["fit"]["at"], app->now);
    EXPECT_EQ(memory["fit"]["reviews"], 2701);
}

}  // namespace
