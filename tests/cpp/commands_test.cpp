// The commands' rules one by one, on small word lists written for each test.
#include <gtest/gtest.h>

#include <future>

#include <chrono>
#include <map>
#include <set>
#include <thread>

#include "app/speech_route.h"
#include "command_harness.h"
#include "host/app_origin.h"
#include "host/resource_response.h"
#include "practice/review_log.h"
#include "progress/progress_store.h"
#include "speech/speech_address.h"
#include "speech/speech_worker.h"
#include "speech/viseme.h"

namespace {

namespace fs = std::filesystem;
using testing_support::CommandHarness;
using testing_support::Succeeded;
using testing_support::TempDir;
using testing_support::WriteFile;
using Json = nlohmann::json;

class CommandsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteFile(words() / "cet6.txt", "# Six\nalpha\tn::一\nbeta\tn::二\n");
        WriteFile(words() / "cet4.txt", "# Four\nmap\tn::地图\t\nmap\tv::绘制\tmap out::规划\n");
        WriteFile(words() / "empty.txt", "# nothing\n");
        app = std::make_unique<CommandHarness>(dir.path() / "data", words().string());
    }
    fs::path words() const { return dir.path() / "words"; }
    // A word taken to mastery: known, then recalled nine days later (about 40 days of memory).
    void Master(const std::string& id) {
        app->Invoke("word.known", {{"id", id}});
        app->now += 9 * 86400;
        app->Invoke("word.grade", {{"id", id}, {"typed", id}});
    }

    // What the app origin answers at `address`, waited for as the web view would: a generated
    // answer comes from its generator's thread.
    std::optional<nimbra::ResourceResponse> Served(const std::string& address) {
        std::promise<nimbra::ResourceResponse> later;
        if (nimbra::RespondLater(address, app->vfs(), [&later](nimbra::ResourceResponse r) {
                later.set_value(std::move(r));
            }))
            return later.get_future().get();
        return nimbra::RespondToResource(address, app->vfs());
    }

    // Declared before the harness, so the folder is removed after the program that uses it is
    // gone.
    TempDir dir;
    std::unique_ptr<CommandHarness> app;
};

TEST_F(CommandsTest, BookSwitchFailuresChangeNothing) {
    const std::string before = app->service().session().active().id;
    for (const Json& args :
         {Json{{"id", "CET4"}}, Json{{"id", ""}}, Json{{"id", "empty"}}, Json{{"id", "nope"}}}) {
        EXPECT_EQ(app->Invoke("book.switch", args),
                  (Json{{"ok", false}, {"error", "没有这个词库：" + args.value("id", "")}}));
    }
    EXPECT_EQ(app->Invoke("book.switch")["error"], "book.switch：参数 id 不能缺少");
    fs::remove(words() / "cet4.txt");  // listed at start, gone now
    EXPECT_FALSE(Succeeded(app->Invoke("book.switch", {{"id", "cet4"}})));
    EXPECT_EQ(app->service().session().active().id, before);
    EXPECT_FALSE(fs::exists(app->ProgressPath()));  // nothing saved
    EXPECT_NE(app->Invoke("word.next")["id"], "");

    EXPECT_EQ(app->Invoke("book.switch", {{"id", 5}})["error"],
              "book.switch：参数 id 应为文字，而不是数字");
    EXPECT_EQ(app->Invoke("book.switch", Json::array())["error"],
              "book.switch：参数应为对象，而不是列表");
}

TEST_F(CommandsTest, BookListCountsMasteredWordsOfEveryBook) {
    Master("alpha");                              // cet6, active
    app->Invoke("word.known", {{"id", "beta"}});  // known, not yet remembered for three weeks
    app->Invoke("book.switch", {{"id", "cet4"}});
    Master("map");
    std::map<std::string, int> mastered;
    for (const Json& b : app->Invoke("book.list")) mastered[b["id"]] = b["mastered"];
    EXPECT_EQ(mastered,
              (std::map<std::string, int>{{"cet4", 1}, {"cet6", 1}, {"empty", 0}, {"错词本", 0}}));
}

TEST_F(CommandsTest, StartBookChoice) {
    struct Case {
        const char* lastBook;
        std::vector<const char*> files;
        const char* expected;
    };
    // A last book that still exists is taken; otherwise cet6 if there is one; otherwise "Alpha"
    // comes ahead of "zeta", although its file was written later. Without lists the id is empty.
    const Case cases[] = {
        {"cet4", {"cet4.txt", "cet6.txt"}, "cet4"},
        {"gone", {"cet4.txt", "cet6.txt"}, "cet6"},
        {"gone", {"zeta.txt", "Alpha.txt"}, "Alpha"},
        {"", {"cet4.txt", "cet6.txt"}, "cet6"},
        {"cet6", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        TempDir d;
        for (const char* f : c.files) WriteFile(d.path() / "w" / f, "word\tn::词\n");
        // The case without files still needs its folder, which WriteFile makes for the others.
        fs::create_directories(d.path() / "w");
        // Has to be on disk before the harness is built, because the start reads it.
        WriteFile(d.path() / "data" / "Quillmere" / "words.json",
                  std::string(R"({"settings":{"lastBook":")") + c.lastBook + "\"}}");
        CommandHarness h(d.path() / "data", (d.path() / "w").string());
        EXPECT_EQ(h.service().session().active().id, c.expected);
        EXPECT_EQ(h.service().records().store().settings.lastBook,
                  c.lastBook);  // the choice writes nothing
    }
}

TEST_F(CommandsTest, EmptyWordsFolder) {
    TempDir d;
    fs::create_directories(d.path() / "w");
    CommandHarness h(d.path() / "data", (d.path() / "w").string());
    // Only the error book, which comes from the history, not from a list.
    EXPECT_EQ(h.Invoke("book.list").size(), 1u);
    EXPECT_EQ(h.Invoke("book.list")[0]["id"], "错词本");
    EXPECT_EQ(h.Invoke("word.next"), (Json{{"id", ""}}));
    const Json boot = h.Invoke("boot");
    EXPECT_EQ(boot["book"], "");
    EXPECT_EQ(boot["bookName"], "");
    EXPECT_EQ(boot["total"], 0);
    EXPECT_EQ(h.Invoke("progress.reset"),
              (Json{{"today", 0}, {"mastered", 0}, {"total", 0}, {"due", 0}}));
}

TEST_F(CommandsTest, WordNextSlotsAndTheFirstEntryOfARepeatedSpelling) {
    app->Invoke("book.switch", {{"id", "cet4"}});
    Json w = app->Invoke("word.next", {{"mode", "dictation"}});
    EXPECT_EQ(w, (Json{{"id", "map"},
                       {"spelling", "map"},
                       {"pos", "n"},
                       {"meaning", "地图"},
                       {"phrases", ""},
                       {"phonetic", ""},
                       {"example", ""},
                       {"slot", 2},
                       {"mode", "dictation"},
                       {"show", "copy"}}));  // never met: shown to be copied first
    app->Invoke("word.grade", {{"id", "map"}, {"typed", "map"}});
    app->Invoke("word.skip", {{"id", "map"}});
    app->now += 2 * 86400;
    w = app->Invoke("word.next");
    EXPECT_EQ(w["slot"], 0);  // the record the copy created
    EXPECT_EQ(w["mode"], "spelling");
    EXPECT_EQ(w["show"], "recall");
    EXPECT_EQ(app->Invoke("word.next", {{"mode", 1}})["error"],
              "word.next：参数 mode 应为文字，而不是数字");
}

// Each list's counts by stage are counted once, then kept with each answer: they equal a count
// made afresh at a start, for a word in two lists too, through answers that master a word and
// ones that lose it, an import and a reset.
TEST_F(CommandsTest, StageCountsKeptWithEachAnswerEqualAFreshCount) {
    WriteFile(words() / "cet4.txt", "# Four\nbeta\tn::二\ngamma\tn::三\n");
    app->Start();
    // Each book's learning, young and mastered words.
    using Counts = std::map<std::string, std::vector<int>>;
    const auto countsOf = [](CommandHarness& h) {
        Counts out;
        for (const Json& b : h.Invoke("book.list"))
            out[b["id"]] = {b["learning"].get<int>(), b["young"].get<int>(),
                            b["mastered"].get<int>()};
        return out;
    };
    const auto counts = [&] { return countsOf(*app); };
    const auto afresh = [&] {
        CommandHarness fresh(dir.path() / "data", words().string());
        fresh.now = app->now;
        return countsOf(fresh);
    };
    EXPECT_EQ(counts(), afresh());
    const auto step = [&](const char* what, const std::function<void()>& act) {
        SCOPED_TRACE(what);
        act();
        const auto kept = counts();
        EXPECT_EQ(kept, afresh());
        return kept;
    };
    const auto copied = step("a word of two lists copied", [&] {
        app->Invoke("word.grade", {{"id", "beta"}, {"typed", "beta"}});
    });
    EXPECT_EQ(copied.at("cet4"), (std::vector<int>{1, 0, 0}));
    const auto young = step("recalled", [&] {
        app->Invoke("word.grade", {{"id", "beta"}, {"typed", "beta"}});
    });
    EXPECT_EQ(young.at("cet6"), (std::vector<int>{0, 1, 0}));
    const auto known = step("mastered", [&] { Master("beta"); });
    EXPECT_EQ(known.at("cet4"), (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(known.at("cet6"), (std::vector<int>{0, 0, 1}));
    step("another mastered", [&] { Master("gamma"); });
    step("failed, and failed again", [&] {
        for (int i = 0; i < 3; ++i)
            app->Invoke("word.grade", {{"id", "beta"}, {"typed", "b"}, {"errorCount", 5}});
    });
    step("a list imported", [&] {
        WriteFile(dir.path() / "in" / "mine.txt", "gamma\t三\nalpha\t一\n");
        app->Invoke("book.import", {{"path", (dir.path() / "in" / "mine.txt").string()}});
    });
    step("the last answer undone", [&] {
        app->Invoke("word.grade", {{"id", "alpha"}, {"typed", "alpha"}});
        app->Invoke("word.undo");
    });
    step("progress reset", [&] { app->Invoke("progress.reset"); });
}

// The main screen's 待复习: the reviews due by the end of today, overdue ones among them; an
// answer that reschedules a due word takes it off.
TEST_F(CommandsTest, TheReviewsDueToday) {
    EXPECT_EQ(app->Invoke("boot")["due"], 0);  // nothing scheduled yet
    for (const char* id : {"alpha", "beta"})
        app->Invoke("word.grade", {{"id", id}, {"typed", id}, {"elapsedMs", 900}});
    EXPECT_EQ(app->Invoke("boot")["due"], 2);  // copied: recalled later today
    for (const char* id : {"alpha", "beta"})
        app->Invoke("word.grade", {{"id", id}, {"typed", id}, {"elapsedMs", 900}});
    EXPECT_EQ(app->Invoke("boot")["due"], 0);  // both due on a later day
    app->now += 60 * 86400;
    EXPECT_EQ(app->Invoke("boot")["due"], 2);
    EXPECT_EQ(app->Invoke("word.grade", {{"id", "alpha"}, {"typed", "alpha"}})["due"], 1);
    EXPECT_EQ(app->Invoke("word.known", {{"id", "beta"}})["due"], 0);
}

TEST_F(CommandsTest, GradeKnownSkipRules) {
    Json r = app->Invoke("word.grade", {{"id", "alpha"}, {"typed", "alpha"}, {"slot", 7}});
    EXPECT_EQ(r, (Json{{"correct", true},
                       {"clean", true},
                       {"today", 1},
                       {"mastered", 0},
                       {"total", 2},
                       {"due", 1}}));  // a copy: its recall comes later today
    EXPECT_EQ(app->service().records().record("alpha")->slot, 7);
    // Every argument is checked before anything changes.
    struct Bad {
        Json args;
        const char* error;
    };
    const Bad bad[] = {
        {{{"id", "beta"}, {"typed", "beta"}, {"elapsedMs", "x"}},
         "word.grade：参数 elapsedMs 应为数字，而不是文字"},
        {{{"id", "beta"}, {"typed", "beta"}, {"slot", "1"}},
         "word.grade：参数 slot 应为整数，而不是文字"},
        {{{"id", "beta"}, {"typed", 5}}, "word.grade：参数 typed 应为文字，而不是数字"},
        {{{"id", "beta"}, {"typed", "beta"}, {"hints", "2"}},
         "word.grade：参数 hints 应为整数，而不是文字"},
        {{{"id", "beta"}, {"typed", "beta"}, {"hints", 1.5}},
         "word.grade：参数 hints 应为整数，而不是数字"},
        {{{"id", "beta"}, {"typed", "beta"}, {"errorCount", -1}},
         "word.grade：参数 errorCount 应在 0 到 2147483647 之间"},
        // A misspelt key is named, never graded as a wrong answer with its default.
        {{{"id", "beta"}, {"text", "beta"}}, "word.grade：参数 text 不是这个命令的参数"},
        {{{"id", "beta"}}, "word.grade：参数 typed 不能缺少"},
        {{{"typed", ""}}, "word.grade：参数 id 不能缺少"},
        {{{"id", ""}, {"typed", ""}}, "word.grade：参数 id 不能为空"},
        {nullptr, "word.grade：参数 id 不能缺少"},
        {"text", "word.grade：参数应为对象，而不是文字"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.args.dump());
        EXPECT_EQ(app->Invoke("word.grade", b.args), (Json{{"ok", false}, {"error", b.error}}));
    }
    // The same for 认识, 跳过 and the others: {word: ...} answered ok and recorded nothing.
    for (const char* command : {"word.known", "word.skip"}) {
        EXPECT_EQ(app->Invoke(command, {{"word", "beta"}}),
                  (Json{{"ok", false},
                        {"error", std::string(command) + "：参数 word 不是这个命令的参数"}}));
    }
    EXPECT_EQ(app->Invoke("word.next", {{"mdoe", "听写"}})["error"],
              "word.next：参数 mdoe 不是这个命令的参数");
    EXPECT_EQ(app->service().records().record("beta"), nullptr);
    EXPECT_EQ(app->service().records().record(""), nullptr);

    EXPECT_EQ(app->Invoke("word.known", {{"id", ""}}),
              (Json{{"today", 1}, {"mastered", 0}, {"total", 2}, {"due", 1}}));
    // 跳过 with no word (an empty book) answers the same, recording nothing.
    EXPECT_EQ(app->Invoke("word.skip", {{"id", ""}}),
              (Json{{"today", 1}, {"mastered", 0}, {"total", 2}, {"due", 1}}));
    EXPECT_EQ(app->service().records().record(""), nullptr);  // an empty id records nothing

    // A word outside the book has its record, but the book counts only its own words.
    Master("notInBook");
    Master("alpha");
    EXPECT_EQ(app->service().records().record("notInBook")->mastery, 2);
    EXPECT_EQ(app->service().records().record("notInBook")->book, "");
    EXPECT_EQ(app->service().session().mastered(), 1);
}

// Hints weigh like wrong keys: a word revealed by hints is not a clean answer, and a new word
// with one miss is not yet recalled.
TEST_F(CommandsTest, HintsCountAsErrors) {
    app->Invoke("settings.set", {{"mode", "dictation"}});  // asked by ear: every answer a recall
    struct Case {
        Json args;
        int q;
        double accuracy;
    };
    const Case cases[] = {
        {{{"errorCount", 0}, {"hints", 0}}, 4, 1.0},
        {{{"errorCount", 0}, {"hints", 1}}, 2, 1.0 - 1.0 / 6},  // a new word: still learning
        {{{"errorCount", 1}, {"hints", 1}}, 2, 1.0 - 2.0 / 6},
        {{{"errorCount", 0}, {"hints", 5}}, 2, 1.0 - 5.0 / 6},
        {{{"errorCount", 0}, {"hints", 2147483647}, {"elapsedMs", 1}}, 2, 0.0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.dump());
        const std::string id = "wordy" + std::to_string(n++);  // six letters, a fresh record
        Json args = c.args;
        args["id"] = id;
        args["typed"] = id;
        const Json answer = app->Invoke("word.grade", args);
        EXPECT_EQ(answer["correct"], true);
        EXPECT_EQ(answer["clean"], c.q >= 4);  // the page shows what it is told
        const quillmere::WordProgress& record = *app->service().records().record(id);
        EXPECT_DOUBLE_EQ(record.accuracy, c.accuracy);
        EXPECT_EQ(record.learning == quillmere::WordProgress::kReviewing, c.q >= 4);
        EXPECT_EQ(record.lapses, c.q <= 2 ? 1 : 0);
    }
}

// A memory state no answer can give, from an edited file or a backup, is set aside and made
// again (here from the ease rule, with no history), never clamped into a schedule decades long.
TEST_F(CommandsTest, AnImpossibleMemoryStateIsMadeAgain) {
    const std::int64_t due = app->now + 2 * 86400;
    for (const auto& [stability, difficulty] :
         {std::pair{1e308, 5.0}, std::pair{-3.0, 5.0}, std::pair{20.0, 99.0}}) {
        SCOPED_TRACE(stability);
        WriteFile(app->ProgressPath(), Json{{"version", 1},
                                            {"words",
                                             {{"alpha",
                                               {{"reps", 2},
                                                {"interval", 10},
                                                {"ease", 2.5},
                                                {"nextDue", due},
                                                {"stability", stability},
                                                {"difficulty", difficulty},
                                                {"lastReview", app->now - 86400}}}}}}
                                           .dump());
        app->Start();
        const quillmere::WordProgress& p = *app->service().records().record("alpha");
        EXPECT_EQ(p.stability, 10.0);  // the ease rule's interval
        EXPECT_EQ(p.lastReview, due - 10 * 86400);
        EXPECT_EQ(app->SavedDocument()["words"]["alpha"]["stability"], 10.0);
    }
    app->Invoke("word.grade", {{"id", "alpha"}, {"typed", "alpha"}});
    EXPECT_LT(app->service().records().record("alpha")->nextDue, app->now + 400 * 86400);
}

TEST_F(CommandsTest, FailedSaveKeepsTheChange) {
    fs::remove_all(app->ProgressPath().parent_path());
    EXPECT_EQ(app->Invoke("word.grade", {{"id", "alpha"}, {"typed", "alpha"}})["saved"], false);
    const Json failed = app->Invoke("progress.save");
    EXPECT_EQ(failed["saved"], false);
    EXPECT_EQ(failed["at"], 0);
    fs::create_directories(app->ProgressPath().parent_path());
    app->Invoke("word.known", {{"id", "beta"}});
    EXPECT_EQ(app->SavedDocument()["words"]["alpha"]["learning"], 1);  // the copy, kept
}

TEST_F(CommandsTest, SettingsSet) {
    EXPECT_EQ(
        app->Invoke("settings.set", {{"mode", "dictation"}, {"speakNew", "on"}, {"dailyGoal", 50}}),
        (Json{{"accent", "en-US"},        {"alwaysOnTop", false},    {"background", "pattern"},
              {"backupRecordings", true}, {"chapterSize", 50},       {"dailyGoal", 50},
              {"lastBook", "cet6"},       {"maxInterval", 36500},    {"mode", "dictation"},
              {"newOrder", "frequency"},  {"newPerDay", 20},         {"phonetic", "always"},
              {"recordedVoice", ""},      {"recordingsFirst", true}, {"retention", 0.9},
              {"scheduler", "fsrs"},      {"sound", true},           {"speakNew", "on"},
              {"speechRate", 1.0},        {"voice", "rms"}}));
    EXPECT_EQ(app->SavedDocument()["settings"]["mode"], "dictation");
    // The last book is the program's to keep, and a misspelt setting is named.
    EXPECT_EQ(app->Invoke("settings.set", {{"lastBook", "cet4"}})["error"],
              "settings.set：参数 lastBook 不是这个命令的参数");
    EXPECT_EQ(app->Invoke("settings.set", {{"dailygoal", 40}})["error"],
              "settings.set：参数 dailygoal 不是这个命令的参数");
    EXPECT_EQ(app->SavedDocument()["settings"]["lastBook"], "cet6");
    EXPECT_EQ(app->Invoke("settings.set", "not an object")["error"],
              "settings.set：参数应为对象，而不是文字");

    // All or nothing: one bad member and none is applied or saved.
    const std::string before = testing_support::ReadFile(app->ProgressPath());
    const Json refused[] = {
        {{"mode", "evil-mode"}, {"speakNew", "never"}, {"sound", "yes"}},
        {{"sound", false}, {"mode", "meaning"}},
        {{"sound", false}, {"accent", "en-GB"}},  // kept from files of before, set by none
        {{"sound", false}, {"speakNew", std::string(65, 'x')}},
        {{"sound", false}, {"alwaysOnTop", 1}},
        {{"sound", false}, {"speakNew", "sometimes"}},
        {{"sound", false}, {"background", "url(x)"}},
        {{"sound", false}, {"newPerDay", 0}},
        {{"sound", false}, {"newPerDay", 501}},
        {{"sound", false}, {"dailyGoal", 0}},
        {{"sound", false}, {"dailyGoal", 1001}},
        {{"sound", false}, {"dailyGoal", 12.5}},
        {{"sound", false}, {"dailyGoal", "30"}},
        {{"sound", false}, {"scheduler", "leitner"}},
        {{"sound", false}, {"retention", 0.99}},
        {{"sound", false}, {"retention", "0.9"}},
        {{"sound", false}, {"maxInterval", 0}},
        {{"sound", false}, {"maxInterval", 36501}},
        {{"sound", false}, {"voice", "en-GB"}},
        {{"sound", false}, {"speechRate", 2}},
    };
    for (const Json& args : refused) {
        SCOPED_TRACE(args.dump().substr(0, 80));
        EXPECT_TRUE(app->Invoke("settings.set", args).contains("error"));
        EXPECT_EQ(app->service().records().settings().sound, true);
        EXPECT_EQ(app->service().records().settings().mode, "dictation");
        EXPECT_EQ(testing_support::ReadFile(app->ProgressPath()), before);
    }
    // Null is the page's way of leaving a value out.
    EXPECT_EQ(app->Invoke("settings.set", {{"speakNew", nullptr}})["speakNew"], "on");
    EXPECT_EQ(app->Invoke("settings.set", {{"mode", "meaning"}})["error"],
              "settings.set：参数 mode 应为 spelling、dictation、copy 之一，而不是“meaning”");
    EXPECT_EQ(app->Invoke("settings.set", {{"dailyGoal", 0}})["error"],
              "每日目标请填写 1 到 1000 之间的整数");
    app->Invoke("settings.set", {{"alwaysOnTop", true}});
    EXPECT_TRUE(app->window.calls.empty());  // stored only; the window changes at the next start
}

TEST_F(CommandsTest, WindowPinAndBootApplyTopmost) {
    EXPECT_EQ(app->Invoke("window.pin", {{"on", true}}), (Json{{"on", true}}));
    EXPECT_EQ(app->SavedDocument()["settings"]["alwaysOnTop"], true);
    EXPECT_EQ(app->Invoke("window.pin")["error"], "window.pin：参数 on 不能缺少");
    EXPECT_EQ(app->Invoke("window.pin", {{"on", false}}), (Json{{"on", false}}));
    EXPECT_EQ(app->window.calls, (std::vector<std::string>{"topmost on", "topmost off"}));
    EXPECT_TRUE(app->Invoke("window.pin", {{"on", 1}}).contains("error"));
    EXPECT_TRUE(app->Invoke("window.pin", "x").contains("error"));
    EXPECT_EQ(app->window.calls.size(), 2u);

    app->Invoke("window.pin", {{"on", true}});
    app->Start();
    app->window.calls.clear();
    app->Invoke("boot");
    app->Invoke("boot");
    EXPECT_EQ(app->window.calls,
              (std::vector<std::string>{"detach ime", "topmost on", "detach ime", "topmost on"}));
}

// A word a voice can say comes as the address of a WAV of its own length, with mouth shapes
// timed to the phones heard; any other text gets the letter-paced shapes for the web view's
// own speech.
TEST_F(CommandsTest, SpeakAnswersTheWordsAudioOrTheLetterTimeline) {
    const quillmere::SpeechRoute route(app->vfs(), app->service().speech());
    const auto seconds = [&](const Json& answer) {
        const auto response =
            Served(std::string(nimbra::kAppOrigin) + answer.at("url").get<std::string>());
        EXPECT_TRUE(response && response->status == 200 && response->mime == "audio/wav");
        const std::string wav = response ? std::string(response->bytes) : std::string(44, '\0');
        const auto u32 = [&](std::size_t at) {
            return static_cast<std::uint32_t>(static_cast<unsigned char>(wav[at])) |
                   static_cast<std::uint32_t>(static_cast<unsigned char>(wav[at + 1])) << 8 |
                   static_cast<std::uint32_t>(static_cast<unsigned char>(wav[at + 2])) << 16 |
                   static_cast<std::uint32_t>(static_cast<unsigned char>(wav[at + 3])) << 24;
        };
        EXPECT_EQ(wav.substr(0, 4), "RIFF");
        EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
        EXPECT_EQ(u32(4), wav.size() - 8);
        EXPECT_EQ(u32(20) & 0xFFFF, 1u);      // PCM
        EXPECT_EQ(u32(22) & 0xFFFF, 1u);      // mono
        EXPECT_EQ(u32(34) & 0xFFFF, 16u);     // 16-bit
        EXPECT_EQ(u32(40), wav.size() - 44);  // the data is all there
        const double s = static_cast<double>(u32(40)) / 2.0 / u32(24);
        EXPECT_NEAR(answer["seconds"].get<double>(), s, 1e-6);
        // The mouth closes when the audio ends.
        EXPECT_NEAR(answer["visemes"].back()[0].get<double>(), s, 0.05);
        EXPECT_EQ(answer["visemes"].back()[1], 0);
        return s;
    };
    struct Case {
        const char* text;
        double atLeast, atMost;  // seconds
    } const cases[] = {
        {"map", 0.2, 1.2},
        {"internationalization", 0.9, 3.0},
        {"look forward to", 0.7, 2.5},
        {"well-known", 0.4, 1.8},
        {"don't", 0.2, 1.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Json answer = app->Invoke("speak", {{"text", c.text}});
        ASSERT_TRUE(answer.contains("url")) << answer.dump().substr(0, 200);
        EXPECT_EQ(answer["voice"], "rms");
        const double s = seconds(answer);
        EXPECT_GE(s, c.atLeast);
        EXPECT_LE(s, c.atMost);
    }
    const double normal = seconds(app->Invoke("speak", {{"text", "remember"}}));
    EXPECT_GT(seconds(app->Invoke("speak", {{"text", "remember"}, {"slow", true}})), normal * 1.25);
    app->Invoke("settings.set", {{"voice", "slt"}, {"speechRate", 1.2}});
    const Json slt = app->Invoke("speak", {{"text", "remember"}});
    EXPECT_EQ(slt["voice"], "slt");
    EXPECT_LT(seconds(slt), normal);

    // Not for a voice: the letter timeline only.
    EXPECT_EQ(app->Invoke("speak", {{"text", ""}}), Json::parse(R"({"visemes":[[0.0,0]]})"));
    std::string chinese;
    for (int i = 0; i < 100; ++i) chinese += "词";  // 300 bytes
    for (const std::string& text :
         {chinese, std::string(65, 'a'), std::string("<b>x</b>"), std::string("42")}) {
        const Json answer = app->Invoke("speak", {{"text", text}});
        EXPECT_TRUE(Succeeded(answer));
        EXPECT_FALSE(answer.contains("url")) << text;
    }
    EXPECT_EQ(app->Invoke("speak", {{"text", "map?"}})["visemes"].size(), 5u);
    EXPECT_TRUE(app->Invoke("speak", {{"text", 5}}).contains("error"));
    // A runaway text is cut to its first 256 bytes (never inside a character) and answered.
    const Json huge = app->Invoke("speak", {{"text", std::string(1'000'000, 'a')}});
    const Json cut = app->Invoke("speak", {{"text", std::string(256, 'a')}});
    EXPECT_EQ(huge, cut);
}

// The audio's address carries the word, voice and stretch, and is checked like any request:
// anything but a speakable word in a plainly named voice at a stretch of 0.5–2 is a 404.
TEST_F(CommandsTest, SpeechAddressesAreCheckedWhenAsked) {
    using quillmere::SpeechRequest;
    for (const SpeechRequest& request :
         {SpeechRequest{"look forward to", "rms", 1000}, SpeechRequest{"don't", "slt", 714},
          SpeechRequest{"well-known", "awb", 1400}, SpeechRequest{"e.g.", "kal16", 500}}) {
        const auto back = quillmere::speechRequestOf(quillmere::speechPath(request));
        ASSERT_TRUE(back) << request.text;
        EXPECT_EQ(back->text, request.text);
        EXPECT_EQ(back->voice, request.voice);
        EXPECT_EQ(back->stretchPermille, request.stretchPermille);
    }
    EXPECT_EQ(quillmere::speechPath({"look forward to", "rms", 1000}),
              "/speech/rms/1000/look%20forward%20to.wav");
    EXPECT_EQ(quillmere::stretchPermilleOf(1.0 / 1.1), 909);
    EXPECT_EQ(quillmere::stretchPermilleOf(9.0), 2000);

    const quillmere::SpeechRoute route(app->vfs(), app->service().speech());
    const auto status = [&](const std::string& path) {
        const auto r = Served(std::string(nimbra::kAppOrigin) + path);
        return r ? r->status : 0;
    };
    EXPECT_EQ(status("/speech/rms/1000/map.wav"), 200);
    EXPECT_EQ(status("/speech/rms/1000/map.wav?x=1"), 200);
    for (const char* path :
         {"/speech/rms/1000/map.mp3", "/speech/rms/1000/.wav", "/speech/rms/1000/42.wav",
          "/speech/rms/100/map.wav", "/speech/rms/3000/map.wav", "/speech/rms/1e3/map.wav",
          "/speech/rms/-1000/map.wav", "/speech/rms//map.wav", "/speech/RMS/1000/map.wav",
          "/speech/british/1000/map.wav", "/speech/../1000/map.wav",
          "/speech/rms/1000/..%2F..%2Fwords.json.wav", "/speech/rms/1000/a%2.wav",
          "/speech/rms/1000/%3Cb%3E.wav", "/speech/rms/1000/map/x.wav", "/speech/rms/1000",
          "/speech/",
          "/speech/rms/1000/"
          "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.wav"}) {
        EXPECT_EQ(status(path), 404) << path;
    }
    // Outside its prefix the page's files are served as before.
    EXPECT_EQ(status("/index.html"), status("/"));
}

// A word is heard as it is shown: no voice begins with more than about 20 ms of silence, and
// the mouth's timeline starts with the sound and stays within it.
TEST(SpeechTest, AWordBeginsWithItsSound) {
    for (const char* voice : {"rms", "slt", "awb", "kal16"}) {
        for (const char* word : {"abandon", "hypothesis", "the"}) {
            SCOPED_TRACE(std::string(voice) + " " + word);
            const auto said = quillmere::sayWord(word, voice, 1.0);
            ASSERT_TRUE(said);
            const std::string& wav = said->wav;
            ASSERT_GT(wav.size(), 44u);
            const auto rate = static_cast<std::uint32_t>(static_cast<unsigned char>(wav[24]) |
                                                         static_cast<unsigned char>(wav[25]) << 8);
            std::size_t first = 0;
            const std::size_t samples = (wav.size() - 44) / 2;
            for (; first < samples; ++first) {
                const auto v =
                    static_cast<std::int16_t>(static_cast<unsigned char>(wav[44 + 2 * first]) |
                                              static_cast<unsigned char>(wav[45 + 2 * first]) << 8);
                if (std::abs(v) >= 500) break;
            }
            EXPECT_LE(static_cast<double>(first) / rate, 0.021);
            EXPECT_NEAR(said->seconds, static_cast<double>(samples) / rate, 1e-6);
            ASSERT_FALSE(said->visemes.empty());
            EXPECT_EQ(said->visemes.front().first, 0.0);
            for (std::size_t i = 1; i < said->visemes.size(); ++i)
                EXPECT_GE(said->visemes[i].first, said->visemes[i - 1].first);
            EXPECT_LE(said->visemes.back().first, said->seconds);
        }
    }
}

// Words said ahead on the voice's own thread are the words said when asked; more than it keeps
// waiting ahead give way, and are still said when asked for; a worker with words waiting ends.
TEST(SpeechWorkerTest, WordsSaidAheadAreTheWordsAskedFor) {
    // Said here before the worker starts: flite is never called on two threads at once.
    const auto deteriorate = quillmere::sayWord("deteriorate", "rms", 1.0);
    const auto abandon = quillmere::sayWord("abandon", "slt", 1.0);
    ASSERT_TRUE(deteriorate && abandon);
    {
        quillmere::SpeechWorker worker;
        worker.ahead({"abandon", "benevolent", "catastrophe", "deteriorate", "elaborate",
                      "fluctuate", "<b>"},
                     "rms", 1.0);
        const auto said = worker.speak("deteriorate", "rms", 1.0);
        ASSERT_TRUE(said);
        // The same length, within a few milliseconds: flite adds a little noise of its own,
        // so not the same samples, and its silence before the word is cut where sound begins.
        EXPECT_NEAR(said->seconds, deteriorate->seconds, 0.005);
        ASSERT_TRUE(worker.speak("abandon", "rms", 1.0));
        EXPECT_NEAR(worker.speak("abandon", "slt", 1.0)->seconds, abandon->seconds, 0.005);
        EXPECT_FALSE(worker.speak("<b>", "rms", 1.0));
    }
    quillmere::SpeechWorker leftWaiting;
    leftWaiting.ahead({"genuine", "hypothesis", "inevitable", "jeopardize"}, "awb", 1.0);
}

// A word asked for now while a flood of words is said ahead is still said: the look-ahead
// gives way among its own words, never the one on screen. (Asked on another thread, as the
// app scheme asks while the command thread says words ahead.)
TEST(SpeechWorkerTest, LookAheadNeverPushesOutTheWordAskedForNow) {
    quillmere::SpeechWorker worker;
    worker.ahead({"incomprehensible"}, "rms", 1.0);  // the voice busy for a while
    std::optional<quillmere::SpokenWord> said;
    std::thread asking([&] { said = worker.speak("telescope", "rms", 1.0); });
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // asked before the flood
    const std::vector<std::string> flood = {"aa", "bb", "cc", "dd", "ee", "ff", "gg", "hh",
                                            "ii", "jj", "kk", "ll", "mm", "nn", "oo", "pp"};
    for (int round = 0; round < 20; ++round) worker.ahead(flood, "slt", 1.0 + round / 100.0);
    asking.join();
    ASSERT_TRUE(said);
    EXPECT_GT(said->wav.size(), 44u);
}

// A word told rather than waited for: on the voice's thread once said, here at once when it was
// said already, and nothing (still told) for what no voice says or when the voice stops first.
TEST(SpeechWorkerTest, AWordIsToldWhenItIsSaidAndNoThreadWaitsForIt) {
    const std::thread::id here = std::this_thread::get_id();
    std::promise<std::pair<bool, std::thread::id>> first;
    {
        quillmere::SpeechWorker worker;
        worker.ahead({"incomprehensible"}, "rms", 1.0);  // the voice busy for a while
        worker.speakThen("telescope", "rms", 1.0, [&first](std::optional<quillmere::SpokenWord> w) {
            first.set_value({w && w->wav.size() > 44, std::this_thread::get_id()});
        });
        const auto [said, where] = first.get_future().get();
        EXPECT_TRUE(said);
        EXPECT_NE(where, here);
        std::optional<std::thread::id> again;
        worker.speakThen("telescope", "rms", 1.0, [&again](std::optional<quillmere::SpokenWord> w) {
            if (w) again = std::this_thread::get_id();
        });
        EXPECT_EQ(again, here);  // said already: told before speakThen returns
        bool refused = false;
        worker.speakThen("<b>", "rms", 1.0,
                         [&refused](std::optional<quillmere::SpokenWord> w) { refused = !w; });
        EXPECT_TRUE(refused);
    }
    int told = 0;
    {
        quillmere::SpeechWorker stopping;
        stopping.ahead({"incomprehensible"}, "rms", 1.0);
        for (const char* word : {"genuine", "hypothesis", "inevitable"})
            stopping.speakThen(word, "awb", 1.0,
                               [&told](std::optional<quillmere::SpokenWord>) { ++told; });
    }
    EXPECT_EQ(told, 3);  // each told once, said or not
}

TEST(VisemeTest, MatchesTheSharedFixtureAndCountsBytes) {
    const Json fixture =
        Json::parse(testing_support::ReadFile(QM_SOURCE_DIR "/tests/fixtures/visemes.json"));
    // Keeps an emptied fixture from passing with nothing compared.
    ASSERT_GE(fixture["cases"].size(), 5u);
    for (const Json& c : fixture["cases"]) {
        const auto timeline = quillmere::visemeTimeline(c["text"].get<std::string>());
        // Sizes first, and fatally, because the loop indexes both lists by the same number.
        ASSERT_EQ(timeline.size(), c["timeline"].size()) << c["text"];
        for (std::size_t i = 0; i < timeline.size(); ++i) {
            // Compared exactly, without a tolerance: the times must agree to the last bit with
            // those in the fixture.
            EXPECT_EQ(timeline[i].first, c["timeline"][i][0].get<double>()) << c["text"] << i;
            EXPECT_EQ(timeline[i].second, c["timeline"][i][1].get<int>()) << c["text"] << i;
        }
    }
    // The double just above 1.2: the rounding of the calculation belongs to the expected result,
    // so another way of computing the times can fail here.
    EXPECT_EQ(quillmere::visemeTimeline("understand").back().first, 1.2000000000000002);
    // The é is two bytes in UTF-8, and each takes a step with the mouth at shape 0. Five bytes and
    // the closing entry make six, and the end at 0.6 is 0.12 seconds a byte.
    const auto cafe = quillmere::visemeTimeline("café");
    ASSERT_EQ(cafe.size(), 6u);
    EXPECT_EQ(cafe[3].second, 0);
    EXPECT_EQ(cafe[4].second, 0);
    EXPECT_EQ(cafe.back().first, 0.6);
}

}  // namespace

namespace quillmere {
namespace {

// 打印听写单: a stretch of the open list, the error book or today's words for the page to lay
// out; the page then printed, its outcome told as an event.
TEST_F(CommandsTest, ADictationSheetTakesItsWordsAndPrints) {
    const Json sheet = app->Invoke("sheet.words", {{"source", "book"}, {"from", 2}, {"count", 5}});
    EXPECT_EQ(sheet["title"], "Six");
    EXPECT_EQ(sheet["total"], 2);
    EXPECT_EQ(sheet["from"], 2);
    EXPECT_EQ(sheet["words"],
              (Json{{{"spelling", "beta"}, {"phonetic", ""}, {"meaning", "n. 二"}}}));
    const std::pair<Json, std::string> refused[] = {
        {{{"source", "book"}, {"from", 3}}, "这个词库只有 2 个词，不能从第 3 个开始"},
        {{{"source", "today"}}, "今天还没有练过词，没有可以打印的"},
        {{{"source", "errors"}}, "错词本里还没有词，没有可以打印的"},
        {{{"source", "shelf"}},
         "sheet.words：参数 source 应为 book、errors、today 之一，而不是“shelf”"},
        {{{"source", "book"}, {"count", 0}}, "sheet.words：参数 count 应在 1 到 2000 之间"},
        {{{"source", "book"}, {"cuont", 5}}, "sheet.words：参数 cuont 不是这个命令的参数"},
        {Json::object(), "sheet.words：参数 source 不能缺少"},
    };
    for (const auto& [args, error] : refused)
        EXPECT_EQ(app->Invoke("sheet.words", args)["error"], error) << args;

    app->Invoke("word.grade", {{"id", "beta"}, {"typed", "beta"}, {"errorCount", 2}});
    app->now += 60;
    app->Invoke("word.grade", {{"id", "alpha"}, {"typed", "alpha"}});
    const auto spellings = [&](const char* source) {
        std::vector<std::string> out;
        const Json answer = app->Invoke("sheet.words", {{"source", source}});
        for (const Json& w : answer["words"]) out.push_back(w["spelling"]);
        return out;
    };
    EXPECT_EQ(spellings("today"), (std::vector<std::string>{"beta", "alpha"}));
    EXPECT_EQ(spellings("errors"), (std::vector<std::string>{"beta"}));

    EXPECT_TRUE(Succeeded(app->Invoke("sheet.print", {{"path", "/tmp/class 3"}})));
    EXPECT_EQ(app->window.calls.back(), "print /tmp/class 3.pdf");
    app->window.printError = nimbra::kPrintCancelled;
    app->Invoke("sheet.print");
    EXPECT_EQ(app->window.calls.back(), "print ");
    EXPECT_EQ(
        app->Events("sheet.printed"),
        (std::vector<Json>{{{"ok", true}, {"path", "/tmp/class 3.pdf"}}, {{"cancelled", true}}}));
}

}  // namespace
}  // namespace quillmere

namespace quillmere {
namespace {

// A built-in book's new words come commonest first (its file's order), by spelling, or in one
// shuffle that stays the same; a list of the learner's own keeps its file's order.
TEST(NewWordOrderTest, ABookIsLearntInTheOrderChosen) {
    TempDir dir;
    std::string list = "# Four\n";
    for (const char* w : {"zeta", "alpha", "mid", "beta", "kappa", "omega", "delta", "gamma"})
        list += std::string(w) + "\tn::义\n";
    WriteFile(dir.path() / "words" / "cet4.txt", list);
    WriteFile(dir.path() / "words" / "cet6.txt", "# Six\nx\tn::义\n");
    const auto order = [&](const char* newOrder) {
        CommandHarness app(dir.path() / newOrder, (dir.path() / "words").string());
        app.Invoke("settings.set", {{"newOrder", newOrder}, {"newPerDay", 100}});
        app.Invoke("book.switch", {{"id", "cet4"}});
        std::vector<std::string> seen;
        for (int i = 0; i < 8; ++i) {
            const Json word = app.Invoke("word.next");
            seen.push_back(word["id"]);
            app.Invoke("word.known", {{"id", word["id"]}});
        }
        return seen;
    };
    EXPECT_EQ(order("frequency"), (std::vector<std::string>{"zeta", "alpha", "mid", "beta", "kappa",
                                                            "omega", "delta", "gamma"}));
    EXPECT_EQ(order("alphabet"), (std::vector<std::string>{"alpha", "beta", "delta", "gamma",
                                                           "kappa", "mid", "omega", "zeta"}));
    const std::vector<std::string> shuffled = order("random");
    EXPECT_NE(shuffled, order("frequency"));
    EXPECT_EQ(std::set<std::string>(shuffled.begin(), shuffled.end()).size(), 8u);
    fs::remove_all(dir.path() / "random");
    EXPECT_EQ(order("random"), shuffled);  // the same shuffle at another start
}

}  // namespace
}  // namespace quillmere

namespace {

// A heavy learner's first start of a version with the memory model: the records' states are
// replayed from the history off the command thread; the first word does not wait for them,
// and once they are in, each is what its answers give, as a replay at the start would give it.
TEST(BackgroundReplayTest, AHeavyHistorysStatesArriveAfterTheFirstWord) {
    TempDir dir;
    const fs::path data = dir.path() / "Quillmere";
    const std::int64_t now = 1'700'000'000;
    quillmere::ProgressStore store;
    {
        quillmere::StudyHistory history(data / "history.sqlite3");
        for (int i = 0; i < 2500; ++i) {
            const std::string word = "w" + std::to_string(i);
            quillmere::WordProgress p;
            p.book = "cet6";
            p.reps = 2;
            p.interval = 6;
            p.nextDue = static_cast<std::int32_t>(now + 86400);
            store.words[word] = p;
            for (const std::int64_t days : {10, 4}) {
                quillmere::Answer a;
                a.at = now - days * 86400;
                a.word = word;
                a.book = "cet6";
                a.action = "recall";
                a.rating = i % 2 ? 3 : 2;
                a.mode = "dictation";
                a.interval = 6;
                a.ease = 2.5;
                a.clean = true;
                ASSERT_TRUE(history.record(a));
            }
        }
    }
    WriteFile(data / "words.json", quillmere::serializeProgress(store, now));
    CommandHarness app(dir.path());
    app.now = now;
    ASSERT_FALSE(app.Invoke("word.next").value("id", "").empty());
    Json records;
    for (int tries = 0; tries < 200; ++tries) {
        app.Invoke("word.next");
        records = app.SavedDocument()["words"];
        if (records["w1"]["stability"].get<double>() > 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    quillmere::ReviewLog log;
    for (const std::int64_t days : {10, 4})
        log.add({"w1", now - days * 86400, "recall", 3, "dictation", 6});
    const auto expected = quillmere::finalStates(log, quillmere::fsrs::kDefaultParameters);
    ASSERT_EQ(expected.size(), 1u);
    EXPECT_DOUBLE_EQ(records["w1"]["stability"].get<double>(), expected[0].state.stability);
    EXPECT_DOUBLE_EQ(records["w1"]["difficulty"].get<double>(), expected[0].state.difficulty);
    EXPECT_EQ(records["w1"]["lastReview"], now - 4 * 86400);
    for (const auto& [word, r] : records.items())
        EXPECT_GT(r["stability"].get<double>(), 0.0) << word;
}

}  // namespace
