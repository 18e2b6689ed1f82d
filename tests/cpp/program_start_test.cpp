// The real program, started with private per-user folders.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "base/instance_lock.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::TempDir;

// Without a display the program starts up, logs, and ends with the no-window exit code (-2).
int RunProgram(const fs::path& home) {
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY XDG_CACHE_HOME='" +
                                (home / "cache").string() + "' XDG_DATA_HOME='" +
                                (home / "data").string() + "' '" + QM_EXECUTABLE + "' > '" +
                                (home / "out.txt").string() + "' 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? static_cast<signed char>(WEXITSTATUS(status)) : -1000;
}

TEST(ProgramStartTest, UnpacksTheBuiltInListsOnceLogsEachRunAndNeedsADisplay) {
    TempDir home;
    const fs::path temp = home.path() / "cache" / "nimbra_quillmere";
    ASSERT_EQ(RunProgram(home.path()), -2);
    EXPECT_NE(ReadFile(home.path() / "out.txt").find("no display was found"), std::string::npos);
    const std::string first = ReadFile(temp / "_boot.log");
    const std::string words = (temp / "words").string();
    EXPECT_EQ(first.rfind("=== boot start ===\r\n", 0), 0u) << first;
    EXPECT_NE(first.find("\r\nextracted=" + words + "\r\nwords_dir=" + words +
                         "\r\nregistry_count=9\r\n"),
              std::string::npos)
        << first;
    EXPECT_NE(first.find("\r\ndef=cet6 activeSize="), std::string::npos) << first;
    EXPECT_EQ(first.find(" activeSize=0 "), std::string::npos) << first;
    EXPECT_NE(first.find("\r\nvfsPaths=30\r\n"), std::string::npos) << first;
    EXPECT_TRUE(fs::exists(temp / "words" / ".extracted"));
    const auto listTime = fs::last_write_time(temp / "words" / "cet4.txt");

    ASSERT_EQ(RunProgram(home.path()), -2);
    EXPECT_EQ(ReadFile(temp / "_boot.log"), first + first);
    EXPECT_EQ(fs::last_write_time(temp / "words" / "cet4.txt"), listTime);
}

// One copy per data folder: while another process holds the lock, a second start says so and
// leaves without writing the progress file.
TEST(ProgramStartTest, ASecondCopyOnTheSameDataFolderLeavesWithoutWriting) {
    TempDir home;
    const fs::path data = home.path() / "data" / "Quillmere";
    fs::create_directories(data);
    testing_support::WriteFile(data / "words.json", R"({"settings":{"lastBook":"gre"}})");
    {
        const nimbra::InstanceLock running(data / "quillmere.lock");
        ASSERT_EQ(running.state(), nimbra::InstanceLock::State::Held);
        EXPECT_EQ(RunProgram(home.path()), 3);
        EXPECT_NE(ReadFile(home.path() / "out.txt").find("already open"), std::string::npos);
        EXPECT_EQ(ReadFile(data / "words.json"), R"({"settings":{"lastBook":"gre"}})");
        EXPECT_FALSE(fs::exists(data / "words.json.bak"));
        // The lock is the process's: another open of the file in this process cannot take it.
        EXPECT_EQ(nimbra::InstanceLock(data / "quillmere.lock").state(),
                  nimbra::InstanceLock::State::HeldElsewhere);
    }
    // Once the first copy has gone, the program starts (and here stops for want of a display).
    EXPECT_EQ(RunProgram(home.path()), -2);
}

}  // namespace
