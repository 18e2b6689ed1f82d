// The whole practice loop through the bridge, as the page runs it, on the built-in lists.
#include <gtest/gtest.h>

#include <set>

#include "command_harness.h"
#include "library/word_list.h"

namespace {

using testing_support::CommandHarness;
using testing_support::Succeeded;
using Json = nlohmann::json;

bool HasChinese(const std::string& text) {
    for (unsigned char c : text) {
        if (c >= 0xE3 && c <= 0xE9) return true;
    }
    return false;
}

TEST(CommandScenarioTest, APracticeSessionAndARestart) {
    testing_support::TempDir dir;
    CommandHarness app(dir.path());

    // The page starts: a first start has cet6 active and default settings.
    Json boot = app.Invoke("boot", nullptr);
    EXPECT_EQ(boot["version"], "1.0.0");
    EXPECT_EQ(boot["book"], "cet6");
    EXPECT_EQ(boot["bookName"], "六级 CET-6");
    EXPECT_EQ(boot["total"], app.service().session().active().entries.size());
    EXPECT_EQ(boot["mastered"], 0);
    EXPECT_EQ(boot["settings"]["lastBook"], "cet6");
    EXPECT_EQ(app.window.calls, (std::vector<std::string>{"detach ime"}));
    // The window's icons and what it asks of the desktop wait for the first word, once.
    app.Invoke("boot.shown");
    app.Invoke("boot.shown");
    EXPECT_EQ(app.window.calls, (std::vector<std::string>{"detach ime", "icon", "desktop"}));

    Json books = app.Invoke("book.list");
    ASSERT_EQ(books.size(), 10u);  // the nine lists and the error book
    EXPECT_EQ(books[9]["id"], "错词本");
    EXPECT_EQ(books[0], (Json{{"id", "cet4"},
                              {"level", "大学基础"},
                              {"learning", 0},
                              {"young", 0},
                              {"mastered", 0},
                              {"name", "四级 CET-4"},
                              {"own", false},
                              {"path", "words/cet4.txt"},
                              {"total", app.service().session().findBook("cet4")->total}}));

    // Switch to CET-4: the reply, and the choice is on disk.
    Json switched = app.Invoke("book.switch", {{"id", "cet4"}});
    const auto cet4Total = app.service().session().findBook("cet4")->total;
    EXPECT_EQ(
        switched,
        (Json{{"id", "cet4"}, {"name", "四级 CET-4"}, {"total", cet4Total}, {"mastered", 0}}));
    EXPECT_EQ(app.SavedDocument()["settings"]["lastBook"], "cet4");

    Json word = app.Invoke("word.next", {{"mode", "spelling"}});
    const std::string id = word["id"];
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(word["spelling"], id);
    EXPECT_TRUE(HasChinese(word["meaning"])) << word.dump();
    EXPECT_EQ(word["slot"], app.service().session().active().entries.size());  // a word never seen
    EXPECT_EQ(word["mode"], "spelling");

    // Copied (typed wrong), then recalled; each is saved before its reply, and nothing else is
    // sent to the page.
    app.page.clear();
    Json wrong = app.Invoke("word.grade", {{"id", id},
                                           {"typed", id + "x"},
                                           {"errorCount", 3},
                                           {"elapsedMs", 5000.5},
                                           {"slot", word["slot"]},
                                           {"action", "typed"},
                                           {"hints", 0}});
    EXPECT_EQ(wrong, (Json{{"correct", false},
                           {"clean", false},
                           {"today", 1},
                           {"mastered", 0},
                           {"total", cet4Total},
                           {"due", 1}}));  // to be recalled in a few words
    EXPECT_EQ(app.SavedDocument()["words"][id]["mastery"], 1);
    EXPECT_EQ(app.SavedDocument()["words"][id]["nextDue"], app.now);
    EXPECT_EQ(app.SavedDocument()["words"][id]["stability"], 0.0);  // a copy proves nothing
    ASSERT_EQ(app.page.size(), 1u);
    EXPECT_EQ(app.page[0].rfind("reply ", 0), 0u);

    app.now += 100;
    Json right = app.Invoke(
        "word.grade",
        {{"id", id}, {"typed", id}, {"errorCount", 0}, {"elapsedMs", 10.0}, {"slot", 7}});
    EXPECT_EQ(right, (Json{{"correct", true},
                           {"clean", true},
                           {"today", 1},  // the same word again
                           {"mastered", 0},
                           {"total", cet4Total},
                           {"due", 0}}));
    Json saved = app.SavedDocument();
    EXPECT_EQ(saved["words"][id]["mastery"], 1);
    EXPECT_EQ(saved["words"][id]["learning"], 0);  // one clean recall: out of its steps
    EXPECT_EQ(saved["words"][id]["nextDue"], app.now + 2 * 86400);  // Good: 2.3 days
    EXPECT_EQ(saved["words"][id]["reps"], 1);
    EXPECT_EQ(saved["words"][id]["lapses"], 0);
    EXPECT_EQ(saved["words"][id]["book"], "cet4");  // the book where the word was first met
    EXPECT_EQ(saved["books"]["cet4"],
              (Json{{"chapter", 1}, {"mastered", 0}, {"total", cet4Total}}));

    // Known, skip, statistics.
    std::string other =
        app.service().session().active().entries.at(app.service().session().total() / 2).spelling;
    if (other == id)
        other = app.service()
                    .session()
                    .active()
                    .entries.at(app.service().session().total() / 2 + 1)
                    .spelling;
    EXPECT_EQ(app.Invoke("word.known", {{"id", other}, {"slot", 3}}),
              (Json{{"today", 2}, {"mastered", 0}, {"total", cet4Total}, {"due", 0}}));
    EXPECT_EQ(app.SavedDocument()["words"][other]["nextDue"], app.now + 8 * 86400);  // Easy
    EXPECT_EQ(app.Invoke("word.skip", {{"id", other}, {"slot", 3}}),
              (Json{{"today", 2}, {"mastered", 0}, {"total", cet4Total}, {"due", 1}}));
    // A skipped recall is saved at once: back in its steps, due now.
    EXPECT_EQ(app.SavedDocument()["words"][other]["learning"], 2);
    // Today: two words (graded twice, known then skipped), from the study history.
    EXPECT_EQ(app.service().records().wordsToday(), 2);
    EXPECT_EQ(app.service().session().mastered(), 0);

    // A wrong type: the command and the argument named, no member applied, nothing saved.
    const std::string before = testing_support::ReadFile(app.ProgressPath());
    EXPECT_EQ(app.Invoke("settings.set", {{"speakNew", "on"}, {"sound", "off"}}),
              (Json{{"ok", false}, {"error", "settings.set：参数 sound 应为是或否，而不是文字"}}));
    EXPECT_EQ(testing_support::ReadFile(app.ProgressPath()), before);
    EXPECT_EQ(app.service().records().settings().speakNew, "auto");
    EXPECT_EQ(app.Invoke("settings.set", {{"sound", false}, {"speakNew", "on"}})["sound"], false);

    app.now += 50;
    Json saveReply = app.Invoke("progress.save");
    EXPECT_EQ(saveReply, (Json{{"path", app.ProgressPath().string()}, {"at", app.now}}));
    EXPECT_EQ(app.SavedDocument()["words"][other]["learning"], 2);

    // A restart finds the same state.
    quillmere::ProgressStore storeBefore = app.service().records().store();
    app.Start();
    EXPECT_EQ(app.service().session().active().id, "cet4");
    quillmere::ProgressStore storeAfter = app.service().records().store();
    storeAfter.lastSavedAt = storeBefore.lastSavedAt;
    EXPECT_EQ(storeAfter.settings, storeBefore.settings);
    EXPECT_EQ(storeAfter.books, storeBefore.books);
    EXPECT_EQ(storeAfter.words, storeBefore.words);
    boot = app.Invoke("boot");
    EXPECT_EQ(boot["book"], "cet4");
    EXPECT_EQ(boot["mastered"], 0);
    EXPECT_EQ(boot["settings"]["sound"], false);
    EXPECT_EQ(boot["settings"]["speakNew"], "on");

    // Reset forgets every record of every book, keeps the settings and the history: today's
    // answers are still counted.
    EXPECT_GT(boot["today"], 0);
    EXPECT_EQ(app.Invoke("progress.reset"),
              (Json{{"today", boot["today"]}, {"mastered", 0}, {"total", cet4Total}, {"due", 0}}));
    saved = app.SavedDocument();
    EXPECT_EQ(saved["words"], Json::object());
    EXPECT_EQ(saved["books"], Json::object());
    EXPECT_EQ(saved["settings"]["speakNew"], "on");
    app.Start();
    EXPECT_EQ(app.Invoke("boot")["mastered"], 0);
    EXPECT_EQ(app.service().session().active().id, "cet4");
}

}  // namespace

namespace {

// One record per word, whatever book is open: CET-4 and CET-6 share thousands of words.
TEST(CommandScenarioTest, BooksThatShareWordsShareTheirRecords) {
    testing_support::TempDir dir;
    CommandHarness app(dir.path());
    app.Invoke("book.switch", {{"id", "cet4"}});
    app.Invoke("settings.set", {{"mode", "dictation"}});  // every answer a recall
    // A word both books list, and a word only CET-4 lists.
    nimbra::VirtualFS vfs;
    const auto cet6 = quillmere::loadWordList(QM_SOURCE_DIR "/words/cet6.txt", "cet6", vfs);
    ASSERT_TRUE(cet6.has_value());
    std::set<std::string> six;
    for (const auto& e : cet6->entries) six.insert(e.spelling);
    std::string shared, only4;
    for (const auto& e : app.service().session().active().entries) {
        const bool in6 = six.count(e.spelling) > 0;
        if (in6 && shared.empty()) shared = e.spelling;
        if (!in6 && only4.empty()) only4 = e.spelling;
        if (!shared.empty() && !only4.empty()) break;
    }
    ASSERT_FALSE(shared.empty());
    ASSERT_FALSE(only4.empty());
    const auto grade = [&](const std::string& id) {
        app.now += 10 * 86400;
        return app.Invoke("word.grade", {{"id", id}, {"typed", id}, {"elapsedMs", 1}});
    };

    struct Step {
        const char* book;  // opened before the grade
        const std::string* word;
        int reps;           // of the word's record after it
        const char* owner;  // the record's book: where the word was first met
        int mastered4, mastered6;
    };
    const Step steps[] = {
        {"cet4", &shared, 1, "cet4", 0, 0},
        {"cet6", &shared, 2, "cet4", 1, 1},  // the same record goes on in CET-6: mastered
        {"cet6", &only4, 1, "", 1, 1},       // not a CET-6 word: counted for CET-4 only
        {"cet6", &only4, 2, "", 2, 1},
        {"cet4", &shared, 3, "cet4", 2, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.book) + " " + *s.word);
        const Json switched = app.Invoke("book.switch", {{"id", s.book}});
        ASSERT_TRUE(Succeeded(switched));
        const Json graded = grade(*s.word);
        const Json saved = app.SavedDocument()["words"][*s.word];
        EXPECT_EQ(saved["reps"], s.reps);
        EXPECT_EQ(saved["book"], s.owner);
        EXPECT_EQ(graded["mastered"], std::string(s.book) == "cet4" ? s.mastered4 : s.mastered6);
        EXPECT_EQ(app.Invoke("book.switch", {{"id", "cet4"}})["mastered"], s.mastered4);
        EXPECT_EQ(app.Invoke("book.switch", {{"id", "cet6"}})["mastered"], s.mastered6);
    }
    // It went on: three reviews, each ten days after the one before.
    EXPECT_GT(app.SavedDocument()["words"][shared]["stability"].get<double>(), 30.0);

    // A word already met is never new in the other book.
    app.Invoke("book.switch", {{"id", "cet6"}});
    for (int i = 0; i < 200; ++i) EXPECT_NE(app.Invoke("word.next")["id"], shared);
}

// An older file: records without a book take the book that answers them, and count for every
// book that lists them at once.
TEST(CommandScenarioTest, RecordsWithoutABookFromAnOlderFile) {
    testing_support::TempDir dir;
    testing_support::WriteFile(
        dir.path() / "Quillmere" / "words.json",
        R"({"settings":{"lastBook":"cet6"},"words":{"abandon":{"mastery":2,"reps":3,"interval":30,"nextDue":2000000000}}})");
    CommandHarness app(dir.path());
    EXPECT_EQ(app.Invoke("boot")["mastered"], 1);
    EXPECT_EQ(app.Invoke("book.switch", {{"id", "cet4"}})["mastered"], 1);
    EXPECT_EQ(app.SavedDocument()["words"]["abandon"]["book"], "");  // no answer yet: unchanged
    app.Invoke("word.known", {{"id", "abandon"}});
    EXPECT_EQ(app.SavedDocument()["words"]["abandon"]["book"], "cet4");
    EXPECT_EQ(app.SavedDocument()["words"]["abandon"]["reps"], 3);
}

}  // namespace

namespace {

// A day of 拼写 the way the page runs it: each answer to the word word.next gave.
class RecallFlowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string list = "# Ten\n";
        for (const char* w :
             {"ant", "bee", "cat", "dog", "elk", "fox", "gnu", "hen", "ibis", "jay"})
            list += std::string(w) + "\tn::动物\n";
        testing_support::WriteFile(dir.path() / "words" / "ten.txt", list);
        app =
            std::make_unique<CommandHarness>(dir.path() / "data", (dir.path() / "words").string());
    }
    // The next word and how it is asked; answered cleanly unless `wrong` keys are given.
    std::pair<std::string, std::string> Answer(int wrong = 0) {
        const Json w = app->Invoke("word.next");
        const std::string id = w.value("id", "");
        if (!id.empty()) {
            app->now += 20;
            app->Invoke("word.grade", {{"id", id}, {"typed", id}, {"errorCount", wrong}});
        }
        return {id, w.value("show", "")};
    }

    testing_support::TempDir dir;
    std::unique_ptr<CommandHarness> app;
};

// A new word is copied first, asked from its meaning a few words later, and asked again in
// the same session after a failed recall until one passes; only then does it wait for a day.
TEST_F(RecallFlowTest, ANewWordIsCopiedThenRecalledUntilOnePasses) {
    std::map<std::string, std::vector<std::string>> asked;  // each word's ways of being asked
    std::string failed;
    for (int i = 0; i < 30; ++i) {
        // The first recall of the first word copied fails once.
        const Json w = app->Invoke("word.next");
        const std::string id = w.value("id", "");
        if (id.empty()) break;
        const bool fail = failed.empty() && w["show"] == "recall";
        if (fail) failed = id;
        app->now += 20;
        app->Invoke("word.grade", {{"id", id}, {"typed", id}, {"errorCount", fail ? 2 : 0}});
        asked[id].push_back(w["show"]);
    }
    ASSERT_FALSE(failed.empty());
    EXPECT_EQ(asked.size(), 10u);  // within the day's twenty new words
    for (const auto& [word, ways] : asked) {
        SCOPED_TRACE(word);
        const std::vector<std::string> expected =
            word == failed ? std::vector<std::string>{"copy", "recall", "recall"}
                           : std::vector<std::string>{"copy", "recall"};
        EXPECT_EQ(ways, expected);
        const quillmere::WordProgress& p = *app->service().records().record(word);
        EXPECT_EQ(p.learning, quillmere::WordProgress::kReviewing);
        EXPECT_GE(p.nextDue, p.lastReview + 86400);  // a day at least
    }
    // Nothing is asked again today: the day is done, and says what tomorrow holds.
    const Json done = app->Invoke("word.next");
    EXPECT_EQ(done["id"], "");
    EXPECT_EQ(done["done"], true);
    EXPECT_EQ(done["unmet"], 0);
    EXPECT_EQ(done["more"], 0);
}

// The day's new words stop at the limit; reviews still come; 再学 allows a few more.
TEST_F(RecallFlowTest, NewWordsStopAtTheDailyLimit) {
    app->Invoke("settings.set", {{"newPerDay", 3}});
    std::set<std::string> met;
    for (int i = 0; i < 20; ++i) {
        const auto [id, show] = Answer();
        if (id.empty()) break;
        met.insert(id);
    }
    EXPECT_EQ(met.size(), 3u);
    Json done = app->Invoke("word.next");
    EXPECT_EQ(done["done"], true);
    EXPECT_EQ(done["newToday"], 3);
    EXPECT_EQ(done["unmet"], 7);
    EXPECT_EQ(done["more"], 7);
    EXPECT_EQ(app->Invoke("word.moreNew", {{"count", 2}})["allowed"], 5);
    for (int i = 0; i < 20; ++i) {
        const auto [id, show] = Answer();
        if (id.empty()) break;
        met.insert(id);
    }
    EXPECT_EQ(met.size(), 5u);
    EXPECT_FALSE(Succeeded(app->Invoke("word.moreNew", {{"count", 0}})));

    // The next day: the setting again, and yesterday's words come back as reviews first.
    app->now += 3 * 86400;
    std::vector<std::string> order;
    for (int i = 0; i < 4; ++i) order.push_back(Answer().second);
    EXPECT_EQ(order, (std::vector<std::string>{"recall", "recall", "recall", "recall"}));
}

// 跟写 (free copy-typing) shows every word and changes no record; a skipped recall is Again.
TEST_F(RecallFlowTest, FreeCopyTypingChangesNoScheduleAndASkippedRecallFails) {
    app->Invoke("settings.set", {{"mode", "copy"}});
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Answer().second, "copy");
    EXPECT_TRUE(app->service().records().store().words.empty());
    EXPECT_EQ(app->service().records().historyStats(1, 1).todayAnswers, 5);  // kept as such

    app->Invoke("settings.set", {{"mode", "dictation"}});
    const Json w = app->Invoke("word.next");
    EXPECT_EQ(w["show"], "recall");  // by ear from the first
    app->Invoke("word.skip", {{"id", w["id"]}});
    const quillmere::WordProgress& p = *app->service().records().record(w["id"]);
    EXPECT_EQ(p.lapses, 1);
    EXPECT_EQ(p.learning, quillmere::WordProgress::kLearning);
}

}  // namespace
