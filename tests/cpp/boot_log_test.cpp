/*
 * Checks that boot log lines are appended to _boot.log with CR LF endings, and that a log which
 * cannot be written raises no error.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/boot_log.h"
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
    // A plain file stands where a parent folder is needed.
    testing_support::WriteFile(dir.path() / "file", "x");
    WriteBootLog(dir.path() / "file" / "sub", "lost");  // the folder cannot exist: no crash
    SUCCEED();
}

}  // namespace
}  // namespace nimbra
