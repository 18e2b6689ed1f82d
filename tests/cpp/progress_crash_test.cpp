// Kills a process that saves in a loop at random moments; the file must always hold one whole
// document, never a mixture, never nothing, and never go back to an older save.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "progress/progress_store.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// The generation all records agree on; -1 for a mixture or damage.
int GenerationOf(const std::string& text) {
    try {
        const Json doc = Json::parse(text);
        int generation = -1;
        for (const auto& [id, record] : doc.at("words").items()) {
            const int reps = record.at("reps").get<int>();
            if (generation != -1 && reps != generation) return -1;
            generation = reps;
        }
        return doc.at("words").size() == 3000 ? generation : -1;
    } catch (const std::exception&) {
        return -1;
    }
}

TEST(ProgressCrashTest, KilledWhileSavingLeavesAWholeDocument) {
    testing_support::TempDir dir;
    const fs::path path = dir.path() / "words.json";
    std::mt19937 rng(12345);
    int lastSeen = 0;
    int kills = 0;
    for (int round = 0; round < 60; ++round) {
        int out[2];
        ASSERT_EQ(::pipe(out), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::execl(QM_CRASH_WRITER, QM_CRASH_WRITER, path.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        // Let it finish a random number of saves (it prints a line after each), then kill it a
        // random moment later: the kill lands anywhere in a save, however fast the build is.
        const int saves = std::uniform_int_distribution<int>(0, 3)(rng);
        for (int seen = 0; seen < saves;) {
            char c;
            if (::read(out[0], &c, 1) != 1) break;
            if (c == '\n') ++seen;
        }
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, 8000)(rng)));
        ::kill(child, SIGKILL);
        ::close(out[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        if (WIFSIGNALED(status)) ++kills;
        if (!fs::exists(path)) {
            ASSERT_EQ(lastSeen, 0) << "words.json vanished after a save";
            continue;  // killed before its first save finished
        }
        const int generation = GenerationOf(testing_support::ReadFile(path));
        ASSERT_GE(generation, lastSeen) << "round " << round;
        lastSeen = generation;
    }
    EXPECT_GT(lastSeen, 1);
    EXPECT_GT(kills, 50);
}

}  // namespace
