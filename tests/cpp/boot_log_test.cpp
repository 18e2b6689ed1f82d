#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "host/boot_log.h"
#include "temp_dir.h"

namespace nimbra {
namespace {

using testing_support::ReadFile;
using testing_support::TempDir;

TEST(BootLogTest, AppendsCrLfLinesAndCreatesTheFolder) {
    TempDir dir;
    const auto folder = dir.path() / "a" / "nimbra_x";
    WriteBootLog(folder, "one");
    WriteBootLog(folder, "二");
    EXPECT_EQ(ReadFile(folder / "_boot.log"), "one\r\n二\r\n");
}

TEST(BootLogTest, UnwritableLogIsIgnored) {
    TempDir dir;
    testing_support::WriteFile(dir.path() / "file", "x");
    WriteBootLog(dir.path() / "file" / "sub", "lost");  // the folder cannot exist: no crash
    SUCCEED();
}

int RunProgram(const std::filesystem::path& cache) {
    const std::string command = "env XDG_CACHE_HOME='" + cache.string() +
                                "' XDG_DATA_HOME='" + cache.string() + "/data' '" +
                                QM_EXECUTABLE + "' > /dev/null 2>&1";
    return std::system(command.c_str());
}

// The real program, twice: the log keeps both runs, in order.
TEST(BootLogTest, GrowsAcrossRunsOfTheProgram) {
    TempDir dir;
    ASSERT_EQ(RunProgram(dir.path()), 0);
    const auto log = dir.path() / "nimbra_quillmere" / "_boot.log";
    const std::string first = ReadFile(log);
    ASSERT_EQ(first.rfind("=== boot start ===\r\n", 0), 0u) << first;
    EXPECT_NE(first.find("\r\nwords_dir="), std::string::npos);
    EXPECT_NE(first.find("\r\nvfsPaths="), std::string::npos);
    ASSERT_EQ(RunProgram(dir.path()), 0);
    EXPECT_EQ(ReadFile(log), first + first);
}

}  // namespace
}  // namespace nimbra
