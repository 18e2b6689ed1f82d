#include <gtest/gtest.h>
#include <zip.h>

#include <string>
#include <vector>

#include "host/virtual_fs.h"
#include "library//word_archive.h"
#include "library/book_registry.h"
#include "library/list_index.h"
#include "temp_dir.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

struct Member {
    std::string name;
    std::string bytes;  // a name ending in "/" is a folder
};

// A real archive made with libzip, as its bytes.
std::string MakeZip(const std::vector<Member>& members) {
    TempDir dir;
    const fs::path file = dir.path() / "a.zip";
    int error = 0;
    zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) return "";
    for (const Member& m : members) {
        if (m.name.ends_with("/")) {
            zip_dir_add(archive, m.name.c_str(), ZIP_FL_ENC_UTF_8);
            continue;
        }
        zip_source_t* src = zip_source_buffer(archive, m.bytes.data(), m.bytes.size(), 0);
        if (zip_file_add(archive, m.name.c_str(), src, ZIP_FL_ENC_UTF_8) < 0) zip_source_free(src);
    }
    zip_close(archive);
    return ReadFile(file);
}

class WordArchiveTest : public ::testing::Test {
  protected:
    std::string Extract(const std::string& zip) {
        nimbra::VirtualFS vfs;
        if (!zip.empty()) vfs.Add("/words.zip", zip, "");
        return extractWordArchive(vfs, temp);
    }
    fs::path Folder() const { return temp / "words"; }

    TempDir dir;
    fs::path temp = dir.path() / "nimbra_quillmere";
};

TEST_F(WordArchiveTest, UnpacksOncePerArchiveSize) {
    const std::string zip = MakeZip({{"cet4.txt", "a\n"},
                                     {"托福.txt", "b\n"},
                                     {"sub/", ""},
                                     {"sub/x.txt", "c\n"},
                                     {"A.TXT", "d\n"},
                                     {"a.Txt", "e\n"}});
    ASSERT_FALSE(zip.empty());
    ASSERT_EQ(Extract(zip), Folder().string());
    EXPECT_EQ(ReadFile(Folder() / "托福.txt"), "b\n");
    EXPECT_EQ(ReadFile(Folder() / "sub" / "x.txt"), "c\n");
    EXPECT_EQ(ReadFile(Folder() / "a.Txt"), "e\n");
    const std::string marker = ReadFile(Folder() / ".extracted");
    EXPECT_EQ(marker.substr(0, marker.find('\n')), std::to_string(zip.size()));

    // Marker in place: nothing is written, even a removed list stays removed.
    fs::remove(Folder() / "cet4.txt");
    const auto before = fs::last_write_time(Folder() / "托福.txt");
    EXPECT_EQ(Extract(zip), Folder().string());
    EXPECT_FALSE(fs::exists(Folder() / "cet4.txt"));
    EXPECT_EQ(fs::last_write_time(Folder() / "托福.txt"), before);

    // Another size (or a damaged or missing marker): the lists are written anew, and nothing
    // else in the folder is touched.
    for (const char* other : {"12", "", " 1", "+1"}) {
        WriteFile(Folder() / ".extracted", other);
        WriteFile(Folder() / "mine.txt", "the learner's own");
        EXPECT_EQ(Extract(zip), Folder().string());
        EXPECT_TRUE(fs::exists(Folder() / "cet4.txt"));
        EXPECT_EQ(ReadFile(Folder() / "mine.txt"), "the learner's own");
        EXPECT_EQ(ReadFile(Folder() / ".extracted").substr(0, marker.find('\n')),
                  std::to_string(zip.size()));
    }
}

// A built-in list the learner changed is kept aside before the archive's copy replaces it;
// an unchanged earlier copy of ours is simply replaced.
TEST_F(WordArchiveTest, AnEditedBuiltInListIsKeptAside) {
    const std::string v1 = MakeZip({{"cet4.txt", "a\n"}, {"gre.txt", "g\n"}});
    ASSERT_EQ(Extract(v1), Folder().string());
    WriteFile(Folder() / "cet4.txt", "a\nmy word\n");
    const std::string v2 = MakeZip({{"cet4.txt", "a\nb\n"}, {"gre.txt", "g2\n"}});
    ASSERT_EQ(Extract(v2), Folder().string());
    EXPECT_EQ(ReadFile(Folder() / "cet4.txt"), "a\nb\n");
    EXPECT_EQ(ReadFile(Folder() / "cet4.txt.edited"), "a\nmy word\n");
    EXPECT_EQ(ReadFile(Folder() / "gre.txt"), "g2\n");
    EXPECT_FALSE(fs::exists(Folder() / "gre.txt.edited"));

    // Without a marker nothing is known to be ours: a differing file is kept too, numbered.
    fs::remove(Folder() / ".extracted");
    WriteFile(Folder() / "cet4.txt", "changed again\n");
    ASSERT_EQ(Extract(v1), Folder().string());
    EXPECT_EQ(ReadFile(Folder() / "cet4.txt.edited"), "a\nmy word\n");
    EXPECT_EQ(ReadFile(Folder() / "cet4.txt.edited.1"), "changed again\n");
    EXPECT_EQ(ReadFile(Folder() / "cet4.txt"), "a\n");
}

// An unpacking stopped part-way leaves no half list under a list's name, only its copy beside
// it, which the next unpacking writes over and renames: nothing is taken for the learner's.
TEST_F(WordArchiveTest, AStoppedUnpackingLeavesNoHalfList) {
    const std::string zip = MakeZip({{"cet4.txt", "a\nb\n"}, {"gre.txt", "g\n"}});
    WriteFile(Folder() / "cet4.txt.unpacking", "a\n");  // where a stop left it
    ASSERT_EQ(Extract(zip), Folder().string());
    EXPECT_EQ(ReadFile(Folder() / "cet4.txt"), "a\nb\n");
    EXPECT_FALSE(fs::exists(Folder() / "cet4.txt.unpacking"));
    EXPECT_FALSE(fs::exists(Folder() / "cet4.txt.edited"));
    for (const auto& entry : fs::directory_iterator(Folder()))
        EXPECT_EQ(entry.path().filename().string().find(".unpacking"), std::string::npos);
}

// The unpacker counts the lists it writes; a start takes those counts (and each name from its
// list's first line) without reading the rest, and counts a list changed since, writing nothing.
TEST_F(WordArchiveTest, UnpackedListsAreCountedOnce) {
    const std::string longName(5000, 'n');
    const std::string zip = MakeZip({{"cet4.txt", "# 四级词汇\na\nb\n"},
                                     {"long.txt", "# " + longName + "\r\na\n"},
                                     {"plain.txt", "a\n"}});
    ASSERT_EQ(Extract(zip), Folder().string());
    nimbra::VirtualFS noLists;
    const auto scan = [&] { return scanBooks(Folder().string(), noLists); };
    BookRegistry expected = {
        {"cet4", "cet4.txt", "四级词汇", "大学基础", 2, ""},
        {"long", "long.txt", longName, "通用", 1, ""},
        {"plain", "plain.txt", "plain", "通用", 1, ""},
    };
    EXPECT_EQ(scan(), expected);

    // An index that says otherwise for an unchanged list is believed: the list is not read.
    const fs::path index = Folder() / kListIndexName;
    std::string text = ReadFile(index);
    const auto at = text.find("\"total\":2");
    ASSERT_NE(at, std::string::npos) << text;
    WriteFile(index, text.replace(at, 9, "\"total\":7"));
    expected[0].total = 7;
    EXPECT_EQ(scan(), expected);

    WriteFile(Folder() / "plain.txt", "a\nb\nc\n");
    expected[2].total = 3;
    EXPECT_EQ(scan(), expected);
    EXPECT_EQ(ReadFile(index), text);

    // A folder unpacked before counts were kept is unpacked again, with them.
    fs::remove(index);
    ASSERT_EQ(Extract(zip), Folder().string());
    EXPECT_TRUE(fs::exists(index));
    EXPECT_EQ(ReadFile(Folder() / "plain.txt"), "a\n");
    EXPECT_TRUE(fs::exists(Folder() / "plain.txt.edited"));
}

TEST_F(WordArchiveTest, FailsWithoutWordListsOrArchive) {
    EXPECT_EQ(Extract(""), "");
    EXPECT_EQ(Extract("not a zip archive at all"), "");
    EXPECT_EQ(Extract(MakeZip({{"dir/", ""}, {"notes.md", "x"}, {"a.Txt", "y"}})), "");
    EXPECT_TRUE(fs::exists(Folder() / "notes.md"));  // written, but no list: no marker
    EXPECT_FALSE(fs::exists(Folder() / ".extracted"));
}

TEST_F(WordArchiveTest, RefusesNamesThatLeaveTheFolder) {
    const std::string zip = MakeZip(
        {{"../escape.txt", "x"}, {"/abs.txt", "x"}, {"sub/../../up.txt", "x"}, {"ok.txt", "fine"}});
    EXPECT_EQ(Extract(zip), "");
    EXPECT_EQ(ReadFile(Folder() / "ok.txt"), "fine");
    EXPECT_FALSE(fs::exists(temp / "escape.txt"));
    EXPECT_FALSE(fs::exists(temp / "up.txt"));
    EXPECT_FALSE(fs::exists("/abs.txt"));
    EXPECT_FALSE(fs::exists(Folder() / ".extracted"));
    std::vector<std::string> outside;
    for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
        if (e.path().string().rfind(Folder().string(), 0) != 0) outside.push_back(e.path());
    }
    EXPECT_EQ(outside, std::vector<std::string>{temp.string()});
}

TEST(MemberNameTest, SafeNames) {
    for (const char* name : {"a.txt", "sub/a.txt", "..a.txt", "a..txt", "./a.txt", "a/..b"}) {
        EXPECT_TRUE(isSafeMemberName(name)) << name;
    }
    for (const char* name : {"", "/a.txt", "..", "../a", "a/../../b", "a/..", "//x"}) {
        EXPECT_FALSE(isSafeMemberName(name)) << name;
    }
}

TEST(FindWordsDirectoryTest, BesideTheProgramThenItsParentThenRelative) {
    TempDir dir;
    const fs::path exe = dir.path() / "bin" / "quillmere";
    WriteFile(exe, "");
    EXPECT_EQ(findWordsDirectory(exe), "words");
    fs::create_directories(dir.path() / "words");
    EXPECT_EQ(findWordsDirectory(exe), (dir.path() / "bin").string() + "/../words");
    fs::create_directories(dir.path() / "bin" / "words");
    EXPECT_EQ(findWordsDirectory(exe), (dir.path() / "bin").string() + "/words");
    EXPECT_EQ(findWordsDirectory(fs::path()), "words");
}

}  // namespace
}  // namespace quillmere
