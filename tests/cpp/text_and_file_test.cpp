#include <gtest/gtest.h>

#include "base/file_uri.h"
#include "base/utf8.h"

namespace nimbra {
namespace {

// A path the page carries back: a file URI's escapes are the name's bytes, whatever they are.
TEST(FileUriTest, PathsFromThePage) {
    const struct {
        const char* text;
        std::string path;
    } cases[] = {
        {"/home/learner/Unit 1.txt", "/home/learner/Unit 1.txt"},  // UTF-8 paths come as they are
        {"file:///home/x/%B5%A5%B4%CA.txt", "/home/x/\xB5\xA5\xB4\xCA.txt"},
        {"file://localhost/a%20b%25c", "/a b%c"},
        {"file:///a%2Fb", "/a/b"},
        {"file:///%E5%8D%95", "/单"},
        // Not a local file's URI: taken as the text it is, which names no file.
        {"file://host/share/x", "file://host/share/x"},
        {"file://relative", "file://relative"},
        {"file:///bad%2", "file:///bad%2"},
        {"file:///bad%zz", "file:///bad%zz"},
        {"file:///nul%00byte", "file:///nul%00byte"},
    };
    for (const auto& c : cases) EXPECT_EQ(nimbra::PathFromPage(c.text), c.path) << c.text;
}

TEST(Utf8Test, RepairsEachBadByteAndKeepsGoodSequences) {
    const std::string R = "\xEF\xBF\xBD";
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {"托福.txt", "托福.txt"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"a\xFF"
         "b",
         "a" + R + "b"},
        {"\xC0\xAF", R + R},                  // overlong
        {"\xED\xA0\x80", R + R + R},          // surrogate
        {"\xE6\x89", R + R},                  // cut short
        {"\xF4\x90\x80\x80", R + R + R + R},  // above U+10FFFF
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(RepairUtf8(in), out);
}

}  // namespace
}  // namespace nimbra

#include "base/file_io.h"
#include "temp_dir.h"

namespace nimbra {
namespace {

TEST(FileIoTest, ReadsWholeFilesIncludingOnesWithoutASize) {
    testing_support::TempDir dir;
    const std::string big(100000, 'q');
    testing_support::WriteFile(dir.path() / "f", big);
    std::string out = "stale";
    ASSERT_TRUE(ReadFileBytes(dir.path() / "f", out));
    EXPECT_EQ(out, big);
    // /proc files report size 0 but have content: the read must not stop at the size.
    ASSERT_TRUE(ReadFileBytes("/proc/self/status", out));
    EXPECT_NE(out.find("Name:"), std::string::npos);
    EXPECT_FALSE(ReadFileBytes(dir.path() / "missing", out));
    EXPECT_FALSE(ReadFileBytes(dir.path(), out));
}

}  // namespace
}  // namespace nimbra

#include "base/instance_lock.h"

namespace {

// The one-copy lock where its file cannot be opened: a stand-in in the fallback folder, named
// for the file, still keeps a second copy out; without one the lock is unavailable.
TEST(InstanceLockTest, AFolderInTheLockFilesPlace) {
    testing_support::TempDir dir;
    const std::filesystem::path file = dir.path() / "data" / "app.lock";
    std::filesystem::create_directories(file);  // a folder where the lock file belongs
    EXPECT_EQ(nimbra::InstanceLock(file).state(), nimbra::InstanceLock::State::Unavailable);

    const std::filesystem::path runtime = dir.path() / "run";
    std::filesystem::create_directories(runtime);
    const nimbra::InstanceLock first(file, runtime);
    ASSERT_EQ(first.state(), nimbra::InstanceLock::State::Held);
    EXPECT_EQ(first.file().parent_path(), runtime);
    EXPECT_FALSE(first.error().empty());
    EXPECT_EQ(nimbra::InstanceLock(file, runtime).state(),
              nimbra::InstanceLock::State::HeldElsewhere);
    // Another folder's lock is another file.
    const std::filesystem::path other = dir.path() / "other" / "app.lock";
    std::filesystem::create_directories(other);
    EXPECT_EQ(nimbra::InstanceLock(other, runtime).state(), nimbra::InstanceLock::State::Held);
}

}  // namespace
