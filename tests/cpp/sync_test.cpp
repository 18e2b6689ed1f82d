// Sync between computers, through a folder and through a real WebDAV server: answers
// unioned, records made again from all of them, undos and settings carried, journals from
// outside refused or neutralised.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include <sys/wait.h>

#include <csignal>
#include <thread>

#include "history/study_history.h"
#include "sync/folder_storage.h"
#include "sync/journal.h"
#include "sync/sync_pass.h"
#include "sync_support.h"
#include "webdav_fixture.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::Computer;

// Each scenario runs against a folder and against Apache's WebDAV over TLS.
class SyncTest : public ::testing::TestWithParam<std::string> {
  protected:
    static void SetUpTestSuite() {
        // No desktop secret store here: the password is kept for the session.
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        server = new testing_support::ApacheDav();
        if (server->ok()) ::setenv("SSL_CERT_FILE", server->certificate().c_str(), 1);
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        if (GetParam() == "webdav" && !server->ok()) GTEST_FAIL() << "Apache did not start";
        testing_support::WriteSyncBook(dir.path() / "words");
        static int n = 0;
        sub = "t" + std::to_string(++n);
        MakeFolder(Root());
    }
    // Where the journals of this test lie on disk.
    fs::path Root() const {
        return GetParam() == "webdav" ? server->served() / sub : dir.path() / "carried";
    }
    fs::path Journals() const { return Root() / "Quillmere" / "journals"; }
    static void MakeFolder(const fs::path& folder) {
        fs::create_directories(folder);
        // Up to the test's own folder: the server runs as another user when tests run as root.
        for (fs::path p = folder;
             p.parent_path() != fs::temp_directory_path() && p.has_parent_path();
             p = p.parent_path()) {
            std::error_code ec;
            fs::permissions(p, fs::perms::all, ec);
        }
    }
    // A file put there by someone else.
    void Drop(const std::string& name, const std::string& bytes) {
        MakeFolder(Journals());
        testing_support::WriteFile(Journals() / name, bytes);
        fs::permissions(Journals() / name, fs::perms::all);
    }
    json Target() const {
        if (GetParam() == "folder") return {{"kind", "folder"}, {"folder", Root().string()}};
        return {{"kind", "webdav"},
                {"address", server->address() + sub + "/"},
                {"account", testing_support::ApacheDav::kAccount},
                {"password", testing_support::ApacheDav::kPassword}};
    }
    std::unique_ptr<Computer> Make(const char* name, std::int64_t clock) {
        auto c = std::make_unique<Computer>(dir.path() / name, dir.path() / "words", clock);
        json args = Target();
        args["name"] = name;
        const json on = c->app.Invoke("sync.configure", args);
        EXPECT_EQ(on.value("on", false), true) << on.dump();
        c->app.service().sync().wait();
        EXPECT_EQ(c->app.Invoke("sync.status")["last"]["ok"], true)
            << c->app.Invoke("sync.status").dump() << (server ? server->log() : "");
        return c;
    }
    std::vector<std::string> JournalNames() {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(Journals()))
            names.push_back(e.path().filename().string());
        return names;
    }
    static testing_support::ApacheDav* server;
    testing_support::TempDir dir;
    std::string sub;
};
testing_support::ApacheDav* SyncTest::server = nullptr;

INSTANTIATE_TEST_SUITE_P(Targets, SyncTest, ::testing::Values("folder", "webdav"),
                         [](const auto& info) { return info.param; });

// Two computers answering apart, some words on both, each syncing twice: both end with every
// answer and with the same records, each made from the answers of both.
TEST_P(SyncTest, TwoComputersEndWithTheSameAnswersAndRecords) {
    auto home = Make("home", 1'700'000'000);
    auto office = Make("office", 1'700'000'017);
    home->Answer(50);
    office->Answer(30);
    const json first = home->Sync();
    EXPECT_EQ(first["last"]["sent"], 50);
    const json second = office->Sync();
    EXPECT_EQ(second["last"]["received"], 50);
    EXPECT_EQ(second["last"]["sent"], 30);
    EXPECT_EQ(second["last"]["from"], json::array({"home"}));
    EXPECT_EQ(second["changed"], true);
    const json third = home->Sync();
    EXPECT_EQ(third["last"]["received"], 30);
    EXPECT_EQ(third["last"]["sent"], 0);

    EXPECT_EQ(home->Answers(), 80);
    EXPECT_EQ(office->Answers(), 80);
    EXPECT_EQ(home->Records(), office->Records());
    EXPECT_EQ(home->Records().size(), office->Records().size());

    // A word answered on both is scheduled from both: its record is the replay of all.
    const json records = home->Records();
    int both = 0;
    for (const auto& [word, r] : records.items()) both += r.at("reps").get<int>() >= 2;
    EXPECT_GT(both, 0);

    // Nothing new: nothing is written.
    const std::size_t journals = JournalNames().size();
    home->Sync();
    office->Sync();
    EXPECT_EQ(JournalNames().size(), journals);
    EXPECT_EQ(home->Records(), office->Records());
}

// An undo of an answer the other computer has already takes it back there too; a setting
// changed later on one computer wins on both.
TEST_P(SyncTest, AnUndoAndASettingTravel) {
    auto home = Make("home", 1'700'000'000);
    auto office = Make("office", 1'700'000'005);
    home->Answer(5);
    home->Sync();
    office->Sync();
    ASSERT_EQ(office->Answers(), 5);

    home->Answer(1);
    home->Sync();
    office->Sync();
    ASSERT_EQ(office->Answers(), 6);
    const json undone = home->app.Invoke("word.undo");
    ASSERT_TRUE(testing_support::Succeeded(undone)) << undone.dump();
    office->app.now += 600;
    office->app.Invoke("settings.set", {{"dailyGoal", 40}});
    home->app.now += 3600;
    home->app.Invoke("settings.set", {{"dailyGoal", 45}, {"speakNew", "off"}});
    home->Sync();
    const json got = office->Sync();
    EXPECT_EQ(office->Answers(), 5);
    EXPECT_EQ(got["settings"]["dailyGoal"], 45);
    EXPECT_EQ(got["settings"]["speakNew"], "off");
    // The office's earlier change lost to the home's later one, there too.
    EXPECT_EQ(home->Sync()["settings"]["dailyGoal"], 45);
    EXPECT_EQ(home->Records(), office->Records());

    // And it holds at the next start.
    office->app.Start();
    EXPECT_EQ(office->app.Invoke("sync.status")["settings"]["dailyGoal"], 45);
}

// An own list goes to the other computer; two different lists of one name are both kept there,
// and neither comes back as a third.
TEST_P(SyncTest, OwnListsTravelAndTwoOfOneNameAreBothKept) {
    auto home = Make("home", 1'700'000'000);
    auto office = Make("office", 1'700'000'005);
    const auto import = [&](Computer& c, const std::string& words) {
        const fs::path file = dir.path() / "Unit 1.txt";
        testing_support::WriteFile(file, words);
        const json done = c.app.Invoke("book.import", {{"path", file.string()}});
        ASSERT_TRUE(testing_support::Succeeded(done)) << done.dump();
    };
    const auto ownLists = [](Computer& c) {
        std::set<std::string> names;
        for (const json& b : c.app.Invoke("book.list"))
            if (b.value("own", false)) names.insert(b.value("name", ""));
        return names;
    };
    import(*home, "apple\t苹果\nbanana\t香蕉\n");
    import(*office, "cherry\t樱桃\n");
    home->Sync();
    const json got = office->Sync();
    EXPECT_EQ(got["changed"], true);
    EXPECT_EQ(ownLists(*office), (std::set<std::string>{"Unit 1", "Unit 1（来自 home）"}));
    home->Sync();
    EXPECT_EQ(ownLists(*home), (std::set<std::string>{"Unit 1", "Unit 1（来自 office）"}));
    office->Sync();
    home->Sync();
    EXPECT_EQ(ownLists(*office).size(), 2u);
    EXPECT_EQ(ownLists(*home).size(), 2u);
}

// Recordings go by name and hash only: a computer that holds the same file learns which word
// it is of; one that does not gets no audio.
TEST_P(SyncTest, RecordingsTravelAsNamesAndHashesOnly) {
    auto home = Make("home", 1'700'000'000);
    auto office = Make("office", 1'700'000'005);
    quillmere::Recordings& mine = home->app.service().recordings();
    ASSERT_TRUE(mine.add("apple", "ID3-apple-audio", "mp3"));
    ASSERT_TRUE(mine.add("pear", "ID3-pear-audio", "mp3"));
    ASSERT_TRUE(mine.write());
    const std::string apple = *mine.fileFor("apple");
    quillmere::Recordings& theirs = office->app.service().recordings();
    ASSERT_TRUE(theirs.keep(apple, "ID3-apple-audio"));  // the same pack, unnamed there
    home->Sync();
    office->Sync();
    EXPECT_EQ(theirs.fileFor("apple"), apple);
    EXPECT_EQ(theirs.fileFor("pear"), std::nullopt);
    EXPECT_FALSE(fs::exists(theirs.folder() / *mine.fileFor("pear")));
}

// Clocks hours apart: every answer is kept on both, each in its own time.
TEST_P(SyncTest, ClocksHoursApartLoseNothing) {
    auto home = Make("home", 1'700'000'000);
    auto office = Make("office", 1'700'000'000 + 5 * 3600);
    home->Answer(12);
    office->Answer(9);
    home->Sync();
    office->Sync();
    home->Sync();
    EXPECT_EQ(home->Answers(), 21);
    EXPECT_EQ(office->Answers(), 21);
    EXPECT_EQ(home->Records(), office->Records());
}

// A stop after a journal was in place but before it was noted sends nothing twice; half-sent
// files of its own are removed, another computer's are left alone.
TEST_P(SyncTest, AStopPartWaySendsNothingTwice) {
    auto home = Make("home", 1'700'000'000);
    home->Answer(4);
    const fs::path state = dir.path() / "home" / "Quillmere" / "sync.json";
    const std::string before = testing_support::ReadFile(state);
    home->Sync();
    // As if killed between placing the journal and noting it.
    testing_support::WriteFile(state, before);
    const std::string device = json::parse(before)["device"];
    Drop(".upload-" + device + ".9-x", "half");
    Drop(".upload-other.3-x", "half");
    home->app.Start();
    if (GetParam() == "webdav") {
        // Without a secret store the password is asked for again at each start.
        EXPECT_EQ(home->app.Invoke("sync.status")["needsPassword"], true);
        home->app.Invoke("sync.configure", Target());
        home->app.service().sync().wait();
    }
    home->Answer(2);
    const json again = home->Sync();
    EXPECT_EQ(again["last"]["sent"], 2) << again.dump();
    auto office = Make("office", 1'700'000'100);  // its first sync reads what there is
    EXPECT_EQ(office->Answers(), 6);
    const std::vector<std::string> names = JournalNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), ".upload-" + device + ".9-x"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), ".upload-other.3-x"), 1);
}

// Journals from outside are checked as a backup's answers are: a file that is no journal is
// passed over, an unsound entry left out, a later format left unread and named.
TEST_P(SyncTest, JournalsFromOutsideAreCheckedEntryByEntry) {
    auto office = Make("office", 1'700'000'000);
    const std::string stranger = "0123456789abcdef0123456789abcdef";
    quillmere::Journal j;
    j.device = stranger;
    j.name = "学校";
    j.number = 1;
    const auto answer = [&](std::int64_t seq, const std::string& word) {
        return testing_support::Recall(seq, 1'700'000'000 + seq, word);
    };
    j.answers = {answer(1, "able"), answer(2, "acid")};
    j.answers.push_back(answer(3, std::string(200, 'x')));  // longer than any word
    j.answers.push_back(answer(4, "aged"));
    j.answers.back().wrongKeys = -5;
    j.answers.push_back(answer(5, "area"));
    j.answers.back().action = "delete";
    Drop(quillmere::journalName(stranger, 1), quillmere::encodeJournal(j));
    // A file that is not a journal, one of a later format, a name no journal has.
    Drop(quillmere::journalName(stranger, 2), "not gzip at all");
    const std::string later = "fedcba9876543210fedcba9876543210";
    Drop(quillmere::journalName(later, 1),
         quillmere::gzipBytes(json{{"format", 99}, {"device", later}, {"name", "新电脑"}}.dump()));
    Drop("..%2F..%2Fescape.journal.gz", "x");
    const json got = office->Sync();
    EXPECT_EQ(got["last"]["ok"], true) << got.dump();
    EXPECT_EQ(got["last"]["received"], 2);
    EXPECT_EQ(got["last"]["newer"], json::array({"fedcba9876543210fedcba9876543210"}));
    EXPECT_EQ(office->Answers(), 2);
    EXPECT_TRUE(office->Records().contains("able"));
}

// A first sync merging a heavy journal while the learner answers: every answer of both kept.
TEST_P(SyncTest, AnswersGivenDuringAHeavyMergeAreKept) {
    if (GetParam() != "folder") GTEST_SKIP() << "the same merge whatever the storage";
    auto office = Make("office", 1'700'000'000);
    const std::string stranger = "0123456789abcdef0123456789abcdef";
    const quillmere::Journal j = testing_support::StrangerJournal(stranger, 30'000, 1000);
    Drop(quillmere::journalName(stranger, 1), quillmere::encodeJournal(j));
    office->app.Invoke("sync.now");
    office->Answer(20);  // on the command thread, while the sync thread merges
    office->app.service().sync().wait();
    office->app.Invoke("word.next");  // an answer that waited for the lock is written now
    EXPECT_EQ(office->app.Invoke("sync.status")["last"]["received"], 30'000);
    EXPECT_EQ(office->Answers(), 30'020);
    // The stranger's thousand words have their records, beside the office's own words'.
    const json records = office->Records();
    int strangers = 0;
    for (const auto& [word, r] : records.items()) strangers += word[0] == 'w' && word != "w";
    EXPECT_EQ(strangers, 1000);
    EXPECT_GT(records.size(), 1000u);
}

// The decoder's bounds: a bomb, more entries than a journal holds, wrong kinds everywhere.
TEST(JournalTest, BoundsAndKindsAreChecked) {
    std::int64_t skipped = 0;
    const std::string id = "0123456789abcdef0123456789abcdef";
    const std::string bomb = quillmere::gzipBytes(std::string(quillmere::kMaxJournalText + 1, ' '));
    EXPECT_THROW(quillmere::decodeJournal(bomb, 64, skipped), quillmere::JournalError);
    json many = {{"format", 1}, {"device", id}, {"name", "x"}, {"number", 1}, {"written", 0}};
    many["takebacks"] = json::array();
    for (int i = 0; i < 200'001; ++i) many["takebacks"].push_back({id, i + 1});
    EXPECT_THROW(quillmere::decodeJournal(quillmere::gzipBytes(many.dump()), 64, skipped),
                 quillmere::JournalError);
    const struct {
        json doc;
        bool throws;
        std::int64_t skipped;
    } cases[] = {
        {json{{"format", "1"}}, true, 0},
        {json{{"format", 1}, {"device", "../x"}, {"name", ""}, {"number", 1}, {"written", 0}}, true,
         0},
        {json{{"format", 1},
              {"device", id},
              {"name", ""},
              {"number", 1},
              {"written", 0},
              {"answers", "many"}},
         true, 0},
        {json{{"format", 1},
              {"device", id},
              {"name", ""},
              {"number", 1},
              {"written", 0},
              {"answers", json::array({json::array({1, "at", "w"}), 7,
                                       json::array({1, 1e300, "w", "b", "recall", 0, 0, 0, 0,
                                                    "dictation", 0, 2.5, true, 3, 1.0, 0, ""})})},
              {"takebacks", json::array({json::array({"someone-else", 1})})},
              {"settings", json::array({json::array({"dailyGoal", "45", 1, "someone-else"})})}},
         false, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.doc.dump());
        const std::string bytes = quillmere::gzipBytes(c.doc.dump());
        if (c.throws) {
            EXPECT_THROW(quillmere::decodeJournal(bytes, 64, skipped), quillmere::JournalError);
            continue;
        }
        const quillmere::Journal j = quillmere::decodeJournal(bytes, 64, skipped);
        EXPECT_EQ(skipped, c.skipped);
        EXPECT_TRUE(j.answers.empty() && j.takebacks.empty() && j.settings.empty());
    }
}

}  // namespace

namespace {

// Many words' answers read in one pass are each word's, as read one word at a time.
TEST(HistoryForReplayTest, OnePassGivesEachWordItsAnswersInOrder) {
    testing_support::TempDir dir;
    quillmere::StudyHistory history(dir.path() / "h.sqlite3");
    history.own("aaaa", 0);
    const char* words[] = {"cat", "ant", "bee", "cat", "ant", "cat"};
    std::int64_t at = 1'700'000'000;
    for (const char* w : words) {
        // Later rows earlier in time: the order is the answers' own.
        ASSERT_TRUE(history.record(testing_support::Recall(0, at -= 100, w)));
    }
    std::map<std::string, std::vector<std::int64_t>> seen;
    history.eachWordsAnswers({"cat", "ant"}, [&](const std::string& w, const auto& answers) {
        for (const auto& a : answers) seen[w].push_back(a.at);
    });
    ASSERT_EQ(seen.size(), 2u);
    for (const char* w : {"cat", "ant"}) {
        std::vector<std::int64_t> one;
        for (const auto& a : history.answersOf(w)) one.push_back(a.at);
        EXPECT_EQ(seen[w], one) << w;
        EXPECT_TRUE(std::is_sorted(one.begin(), one.end()));
    }
}

}  // namespace

namespace {

std::int64_t CountAnswers(const fs::path& file) {
    sqlite3* db = nullptr;
    std::int64_t n = -1;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 1000);
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM answers", -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            n = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return n;
}

// A process killed part-way through merging a heavy journal: the next sync brings every answer
// in, each once.
TEST(SyncCrashTest, KilledDuringAMergeLosesNothing) {
    testing_support::TempDir dir;
    const fs::path data = dir.path() / "data";
    const fs::path history = data / "history.sqlite3";
    fs::create_directories(data);
    { quillmere::StudyHistory created(history); }
    const std::string stranger = "0123456789abcdef0123456789abcdef";
    constexpr int kAnswers = 100'000;
    const quillmere::Journal j = testing_support::StrangerJournal(stranger, kAnswers, 3000);
    testing_support::WriteFile(
        dir.path() / "carried" / "Quillmere" / "journals" / quillmere::journalName(stranger, 1),
        quillmere::encodeJournal(j));
    const auto syncOnce = [&] {
        quillmere::SyncState state = quillmere::SyncState::load(data);
        quillmere::FolderStorage storage(dir.path() / "carried");
        quillmere::StudyHistory h(history);
        h.own(state.device, state.sent.seq);
        return quillmere::runSyncPass(storage, h, state, 1'700'000'000, 64, {},
                                      [&] { state.save(data); });
    };
    const pid_t child = fork();
    if (child == 0) {
        syncOnce();
        _exit(0);
    }
    // Killed once part of it is in, before all of it is.
    std::int64_t seen = 0;
    for (int i = 0; i < 20'000 && (seen = CountAnswers(history)) <= 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    const std::int64_t partial = CountAnswers(history);
    EXPECT_LT(partial, kAnswers) << "the merge ended before the kill: nothing was cut short";
    const quillmere::SyncPassResult again = syncOnce();
    EXPECT_EQ(again.received, kAnswers - partial);
    EXPECT_EQ(CountAnswers(history), kAnswers);
}

}  // namespace
