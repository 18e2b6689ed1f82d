#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "progress/progress_file.h"
#include "temp_dir.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

constexpr std::int64_t kNow = 1'700'000'000;

class ProgressFileTest : public ::testing::Test {
  protected:
    fs::path Path() const { return dir.path() / "Quillmere" / "words.json"; }
    fs::path With(const char* suffix) const { return fs::path(Path().string() + suffix); }

    // A fresh store and file, as at a start of the program.
    struct Session {
        ProgressStore store;
        ProgressFile file;
        explicit Session(const fs::path& p)
            : file(
                  store, [p] { return p; }, [] { return kNow; }) {}
    };

    static std::string Document(const std::string& lastBook) {
        return R"({"settings":{"lastBook":")" + lastBook + R"("},"words":{"w":{"reps":2}}})";
    }

    TempDir dir;
};

TEST_F(ProgressFileTest, FirstStartCreatesTheFolderAndTheFirstSaveMakesNoBackup) {
    Session s(Path());
    EXPECT_FALSE(s.file.load());
    EXPECT_TRUE(fs::is_directory(Path().parent_path()));
    EXPECT_EQ(s.store, ProgressStore{});
    EXPECT_TRUE(s.file.save());
    EXPECT_EQ(s.store.lastSavedAt, kNow);
    EXPECT_TRUE(fs::exists(Path()));
    EXPECT_FALSE(fs::exists(With(".bak")));
    EXPECT_FALSE(fs::exists(With(".tmp")));
    EXPECT_EQ(ReadFile(Path()), serializeProgress(s.store, kNow));
}

// A file from a newer build is neither read in part nor overwritten, and the backup does not
// stand in for it.
TEST_F(ProgressFileTest, NewerFormatIsLeftAsItIsAndSavesAreRefused) {
    fs::create_directories(Path().parent_path());
    const std::string newer = R"({"version":7,"words":{"w":{"reps":9}}})";
    WriteFile(Path(), newer);
    WriteFile(With(".bak"), Document("cet4"));
    Session s(Path());
    EXPECT_FALSE(s.file.load());
    EXPECT_EQ(s.store, ProgressStore{});
    s.store.words["apple"].reps = 1;
    EXPECT_FALSE(s.file.save());
    EXPECT_NE(s.file.lastError().find("格式 7"), std::string::npos) << s.file.lastError();
    EXPECT_EQ(ReadFile(Path()), newer);
    EXPECT_EQ(ReadFile(With(".bak")), Document("cet4"));
}

TEST_F(ProgressFileTest, SaveThenLoadGivesTheSameStoreAndTheBackupHoldsThePreviousSave) {
    Session s(Path());
    s.file.load();
    s.store.settings.lastBook = "托福";
    s.store.words["apple"] = WordProgress{.book = "托福", .reps = 3, .ease = 2.7, .accuracy = 0.8};
    s.store.setBookSummary("托福", 1, 0, 5);
    ASSERT_TRUE(s.file.save());
    const std::string first = ReadFile(Path());
    s.store.words["pear"] = WordProgress{.book = "", .mastery = 2};
    ASSERT_TRUE(s.file.save());
    EXPECT_EQ(ReadFile(With(".bak")), first);

    Session again(Path());
    EXPECT_TRUE(again.file.load());
    again.store.lastSavedAt = s.store.lastSavedAt;
    EXPECT_EQ(again.store, s.store);
}

TEST_F(ProgressFileTest, ReadingRules) {
    struct Case {
        std::string main;  // "-" for no file
        std::string backup;
        bool loads;
        std::string lastBook;  // what the store ends with
    };
    const Case cases[] = {
        {Document("m"), Document("b"), true, "m"},
        {"not json", Document("b"), true, "b"},
        {"", Document("b"), true, "b"},
        // Well-formed JSON of another shape is damage, not an empty file.
        {"[]", Document("b"), true, "b"},
        {"null", Document("b"), true, "b"},
        {R"({"words": []})", Document("b"), true, "b"},
        {Document("m") + " trailing {", "-", true, "m"},
        {R"({"settings":{"sound":"yes","lastBook":"m"}})", Document("b"), true, "b"},
        {"-", Document("b"), true, "b"},
        {"not json", "also not", false, "cet6"},
        {R"({"books":{"x":)" + std::string(100000, '[') + "}}", Document("b"), true, "b"},
        {"-", "-", false, "cet6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.main + " | " + c.backup);
        fs::remove_all(Path().parent_path());
        if (c.main != "-") WriteFile(Path(), c.main);
        if (c.backup != "-") WriteFile(With(".bak"), c.backup);
        Session s(Path());
        EXPECT_EQ(s.file.load(), c.loads);
        EXPECT_EQ(s.store.settings.lastBook, c.lastBook);
    }
}

// A damaged words.json must not be copied over the good backup, and nothing the learner had is
// destroyed: unreadable files are kept aside as *.damaged.
TEST_F(ProgressFileTest, DamagedFilesAreSetAsideBeforeTheFirstSave) {
    WriteFile(Path(), "{\"words\": {\"half");
    WriteFile(With(".bak"), Document("good"));
    {
        Session s(Path());
        EXPECT_TRUE(s.file.load());
        ASSERT_TRUE(s.file.save());
        EXPECT_EQ(ReadFile(With(".damaged")), "{\"words\": {\"half");
        EXPECT_EQ(ReadFile(With(".bak")), Document("good"));
        EXPECT_EQ(Json::parse(ReadFile(Path()))["settings"]["lastBook"], "good");
        ASSERT_TRUE(s.file.save());  // later saves back up as usual
        EXPECT_EQ(ReadFile(With(".bak")).substr(0, 1), "{");
        EXPECT_NE(ReadFile(With(".bak")), Document("good"));
    }

    fs::remove_all(Path().parent_path());
    WriteFile(Path(), "");
    WriteFile(With(".bak"), "[1,");
    WriteFile(With(".damaged"), "older damage");
    {
        Session s(Path());
        EXPECT_FALSE(s.file.load());
        s.store.settings.mode = "new";
        ASSERT_TRUE(s.file.save());
        EXPECT_EQ(ReadFile(With(".damaged")), "older damage");  // never replaced: numbered
        EXPECT_EQ(ReadFile(With(".damaged.1")), "");
        EXPECT_EQ(ReadFile(With(".bak.damaged")), "[1,");
        EXPECT_FALSE(fs::exists(With(".bak")));
        EXPECT_EQ(Json::parse(ReadFile(Path()))["settings"]["mode"], "new");
    }

    // Wrong types count as damage too.
    fs::remove_all(Path().parent_path());
    WriteFile(Path(), R"({"words":{"a":{"reps":"x"}}})");
    {
        Session s(Path());
        EXPECT_FALSE(s.file.load());
        ASSERT_TRUE(s.file.save());
        EXPECT_EQ(ReadFile(With(".damaged")), R"({"words":{"a":{"reps":"x"}}})");
    }
}

TEST_F(ProgressFileTest, StaleTemporaryFileIsOverwrittenAndNeverRead) {
    WriteFile(With(".tmp"), Document("stale"));
    Session s(Path());
    EXPECT_FALSE(s.file.load());
    EXPECT_EQ(s.store.settings.lastBook, "cet6");
    ASSERT_TRUE(s.file.save());
    EXPECT_FALSE(fs::exists(With(".tmp")));
    EXPECT_EQ(Json::parse(ReadFile(Path()))["settings"]["lastBook"], "cet6");
}

// A backup a save was staging when the program stopped is gone at the next start.
TEST_F(ProgressFileTest, AStagedBackupLeftByAStopIsRemovedAtStart) {
    WriteFile(Path(), Document("kept"));
    WriteFile(With(".bak.new"), Document("staged"));
    Session s(Path());
    EXPECT_TRUE(s.file.load());
    EXPECT_EQ(s.store.settings.lastBook, "kept");
    EXPECT_FALSE(fs::exists(With(".bak.new")));
}

TEST_F(ProgressFileTest, AFailedSaveSaysWhyAndKeepsTheTimeOfTheLastGoodOne) {
    Session s(Path());
    s.file.load();
    ASSERT_TRUE(s.file.save());
    EXPECT_EQ(s.store.lastSavedAt, kNow);
    EXPECT_EQ(s.file.lastError(), "");

    fs::remove_all(Path().parent_path());  // the folder vanished: saves fail until restart
    s.store.lastSavedAt = 7;
    EXPECT_FALSE(s.file.save());
    EXPECT_EQ(s.store.lastSavedAt, 7);
    EXPECT_NE(s.file.lastError().find("No such file"), std::string::npos) << s.file.lastError();
}

TEST_F(ProgressFileTest, UnserialisableStoreFailsBeforeAnyFileIsTouched) {
    Session s(Path());
    s.file.load();
    ASSERT_TRUE(s.file.save());
    const std::string before = ReadFile(Path());
    s.store.words["bad\xC3"] = WordProgress{};
    EXPECT_THROW(s.file.save(), Json::type_error);
    EXPECT_EQ(ReadFile(Path()), before);
    EXPECT_FALSE(fs::exists(With(".bak")));
    EXPECT_FALSE(fs::exists(With(".tmp")));
}

// Files that are not what they seem: none blocks the start, reads without end, or makes a save
// write somewhere else; whatever cannot be read is kept aside and the backup is used.
TEST_F(ProgressFileTest, SpecialFilesAreDamageNotTraps) {
    struct Case {
        const char* name;
        std::function<void()> plant;
    };
    const Case cases[] = {
        {"fifo", [&] { ASSERT_EQ(::mkfifo(Path().c_str(), 0600), 0); }},
        {"link to /dev/zero", [&] { fs::create_symlink("/dev/zero", Path()); }},
        {"directory", [&] { fs::create_directories(Path()); }},
        {"over the size cap",
         [&] {
             WriteFile(Path(), "{}");
             ASSERT_EQ(::truncate(Path().c_str(), kMaxProgressFileBytes + 1), 0);  // sparse
         }},
        {"dangling link", [&] { fs::create_symlink(dir.path() / "nowhere.json", Path()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(Path().parent_path());
        fs::create_directories(Path().parent_path());
        c.plant();
        WriteFile(With(".bak"), Document("b"));
        Session s(Path());
        EXPECT_TRUE(s.file.load());
        EXPECT_EQ(s.store.settings.lastBook, "b");
        ASSERT_TRUE(s.file.save()) << s.file.lastError();
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Path())));
        // Kept, not deleted: a link under a name of its own, never followed.
        const bool link = std::string(c.name).find("link") != std::string::npos;
        EXPECT_TRUE(fs::exists(fs::symlink_status(With(link ? ".link" : ".damaged"))));
        EXPECT_EQ(Json::parse(ReadFile(Path()))["settings"]["lastBook"], "b");
    }
    EXPECT_TRUE(fs::is_character_file("/dev/zero"));  // a link's target is never touched
}

// Links and leftovers around the file: a planted link at the temporary file is removed, never
// written through; a folder there fails the save with a reason; a words.json that is a link
// to a regular file is written through, and stays a link.
TEST_F(ProgressFileTest, LinksAroundTheFile) {
    const fs::path victim = dir.path() / "victim.txt";
    WriteFile(victim, "precious");
    fs::create_directories(Path().parent_path());
    fs::create_symlink(victim, With(".tmp"));
    {
        Session s(Path());
        s.file.load();
        ASSERT_TRUE(s.file.save()) << s.file.lastError();
        EXPECT_EQ(ReadFile(victim), "precious");
    }

    fs::remove(Path());
    fs::create_directories(With(".tmp") / "inside");
    {
        Session s(Path());
        s.file.load();
        EXPECT_FALSE(s.file.save());
        EXPECT_NE(s.file.lastError().find("words.json.tmp"), std::string::npos)
            << s.file.lastError();
        EXPECT_FALSE(fs::exists(Path()));
    }
    fs::remove_all(With(".tmp"));

    // A link where words.json should be could point at any file of the learner's (a JSON of
    // "version": 1 would be rewritten as progress, anything else renamed as damaged): the link
    // itself is kept aside, the learner told, and the file it points at never touched.
    const fs::path elsewhere = dir.path() / "notes" / "settings.json";
    for (const std::string& text : {Document("linked"), std::string("export PATH=...")}) {
        SCOPED_TRACE(text);
        fs::remove_all(Path().parent_path());
        fs::create_directories(Path().parent_path());
        WriteFile(elsewhere, text);
        fs::create_symlink(elsewhere, Path());
        fs::create_symlink(elsewhere, With(".bak"));
        Session s(Path());
        EXPECT_FALSE(s.file.load());  // nothing of ours to read
        EXPECT_NE(s.file.notice().find("words.json.link"), std::string::npos) << s.file.notice();
        EXPECT_TRUE(fs::is_symlink(With(".link")));
        EXPECT_TRUE(fs::is_symlink(With(".bak.link")));
        s.store.settings.lastBook = "changed";
        ASSERT_TRUE(s.file.save()) << s.file.lastError();
        EXPECT_FALSE(fs::is_symlink(Path()));
        EXPECT_EQ(Json::parse(ReadFile(Path()))["settings"]["lastBook"], "changed");
        EXPECT_EQ(ReadFile(elsewhere), text);
        EXPECT_FALSE(fs::exists(elsewhere.string() + ".damaged"));
    }
}

// A full or read-only folder: the save fails with the reason and nothing is lost. Needs a small
// file system of its own, which only root can mount here.
TEST_F(ProgressFileTest, FullAndReadOnlyFolders) {
    const fs::path mount = dir.path() / "small";
    fs::create_directories(mount);
    const std::string cmd = "mount -t tmpfs -o size=64k tmpfs '" + mount.string() + "' 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "cannot mount a small tmpfs here";
    const fs::path file = mount / "words.json";
    ProgressStore store;
    ProgressFile progress(
        store, [file] { return file; }, [] { return kNow; });
    progress.load();
    ASSERT_TRUE(progress.save());
    const std::string good = ReadFile(file);
    for (int i = 0; i < 2000; ++i) store.words["word" + std::to_string(i)] = WordProgress{};
    EXPECT_FALSE(progress.save());  // far more than 64 KB
    EXPECT_NE(progress.lastError().find("No space"), std::string::npos) << progress.lastError();
    EXPECT_EQ(ReadFile(file), good);
    EXPECT_FALSE(fs::exists(file.string() + ".tmp"));

    store.words.clear();
    ASSERT_EQ(std::system(("mount -o remount,ro '" + mount.string() + "'").c_str()), 0);
    EXPECT_FALSE(progress.save());
    EXPECT_NE(progress.lastError().find("Read-only"), std::string::npos) << progress.lastError();
    EXPECT_EQ(ReadFile(file), good);
    std::system(("umount '" + mount.string() + "'").c_str());
}

TEST(ProgressFilePathTest, FollowsXdgDataHome) {
    ::setenv("XDG_DATA_HOME", "/tmp/qm-xdg", 1);
    EXPECT_EQ(progressFilePath(), fs::path("/tmp/qm-xdg/Quillmere/words.json"));
    ::setenv("XDG_DATA_HOME", "relative", 1);  // not absolute: ignored, as the rules say
    ::setenv("HOME", "/home/learner", 1);
    EXPECT_EQ(progressFilePath(), fs::path("/home/learner/.local/share/Quillmere/words.json"));

    // Without HOME: a private folder in the temporary folder, never one another account made.
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("HOME");
    const fs::path shared = fs::temp_directory_path() / ("quillmere-" + std::to_string(getuid()));
    fs::remove_all(shared);
    EXPECT_EQ(progressFilePath(), shared / ".local/share/Quillmere/words.json");
    EXPECT_EQ(fs::status(shared).permissions() & fs::perms::all, fs::perms::owner_all);
    fs::permissions(shared, fs::perms(0777));  // as if planted, open to everyone
    const fs::path fallback = progressFilePath();
    EXPECT_NE(fallback.string().rfind(shared.string() + "/", 0), 0u) << fallback;
    EXPECT_EQ(
        fs::status(fallback.parent_path().parent_path().parent_path().parent_path()).permissions() &
            fs::perms::all,
        fs::perms::owner_all);
    fs::remove_all(shared);
}

}  // namespace
}  // namespace quillmere
