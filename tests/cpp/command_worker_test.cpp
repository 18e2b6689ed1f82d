// The command thread: the window's thread hands a message over and goes on at once; answers
// come back in the order the messages came; nothing queued is lost at the end.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "host/command_worker.h"
#include "host/web_message.h"

namespace {

using nimbra::CommandRegistry;
using nimbra::CommandWorker;
using nimbra::Json;

// A slow command is still running while the sender goes on with its own work (a key typed):
// the sender itself lets the command finish, which could not happen if it waited for it.
TEST(CommandWorkerTest, TheSenderGoesOnWhileACommandRuns) {
    CommandRegistry registry;
    std::promise<void> keyTyped;
    std::shared_future<void> typed = keyTyped.get_future().share();
    std::thread::id ranOn;
    registry.Register("stats.history", [&](const Json&) -> Json {
        ranOn = std::this_thread::get_id();
        // Bounded: a worker that made the sender wait fails here instead of hanging.
        if (typed.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
            throw std::runtime_error("the sender was kept waiting");
        return {{"days", 84}};
    });
    registry.Register("word.grade", [](const Json&) -> Json { return {{"correct", true}}; });

    std::mutex mutex;
    std::vector<std::string> answers;
    CommandWorker worker;
    const auto send = [&](const std::string& text) {
        worker.Post([&, text] {
            nimbra::HandleWebMessage(registry, text, "app://quillmere/index.html",
                                     [&](const std::string& json) {
                                         std::lock_guard lock(mutex);
                                         answers.push_back(json);
                                     });
        });
    };
    send(R"({"id":1,"cmd":"stats.history","args":{}})");
    send(R"({"id":2,"cmd":"word.grade","args":{}})");
    keyTyped.set_value();  // the sender's own work, done while the command runs
    worker.Finish();
    EXPECT_NE(ranOn, std::this_thread::get_id());
    EXPECT_EQ(answers,
              (std::vector<std::string>{R"({"id":1,"ok":true,"result":{"days":84}})",
                                        R"({"id":2,"ok":true,"result":{"correct":true}})"}));
}

TEST(CommandWorkerTest, FinishRunsWhatIsQueuedAndTakesNothingAfter) {
    std::vector<int> ran;
    CommandWorker worker;
    for (int i = 0; i < 100; ++i) worker.Post([&ran, i] { ran.push_back(i); });
    worker.Finish();
    worker.Post([&ran] { ran.push_back(-1); });
    worker.Finish();  // twice is harmless
    ASSERT_EQ(ran.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(ran[static_cast<std::size_t>(i)], i);
}

}  // namespace
