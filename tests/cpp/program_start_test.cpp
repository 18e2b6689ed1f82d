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

// The word lists and the progress file are read once the window is asking for its page: a
// start without a display says why it ends and reads nothing.
TEST(ProgramStartTest, WithoutADisplayItSaysSoAndReadsNothing) {
    TempDir home;
    const fs::path temp = home.path() / "cache" / "nimbra_quillmere";
    ASSERT_EQ(RunProgram(home.path()), -2);
    EXPECT_NE(ReadFile(home.path() / "out.txt").find("no display was found"), std::string::npos);
    const std::string log = ReadFile(temp / "_boot.log");
    EXPECT_EQ(log.rfind("=== boot start ===\r\n", 0), 0u) << log;
    EXPECT_EQ(log.find("extracted="), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(temp / "words"));
    EXPECT_FALSE(fs::exists(home.path() / "data" / "Quillmere" / "words.json"));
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
