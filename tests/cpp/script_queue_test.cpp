/*
 * Checks the gates a script passes between Push and Drain. Push takes one while a window is
 * present and closing has not begun; Drain hands scripts over once a web view is present and ready
 * too. Plain lambdas serve as wake-up and runner, so the tests need no window.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/script_queue.h"

namespace nimbra {
namespace {

// Keeps scripts in the order Drain passes them, so one comparison checks both content and order.
struct Recorder {
    std::vector<std::string> ran;
    void Drain(ScriptQueue& queue) {
        queue.Drain([this](const std::string& s) { ran.push_back(s); });
    }
};

TEST(ScriptQueueTest, QueuesOnlyWhileTheWindowExistsAndWakesOnEachScript) {
    int wakes = 0;
    ScriptQueue queue([&] { ++wakes; });
    queue.Push("lost: no window yet");
    EXPECT_EQ(queue.Size(), 0u);
    queue.SetWindowPresent(true);
    queue.Push("a");
    queue.Push("b");
    EXPECT_EQ(queue.Size(), 2u);
    EXPECT_EQ(wakes, 2);
    // Closing leaves the two queued scripts in place; the refused push must not wake anyone.
    queue.SetClosing();
    queue.Push("lost: closing");
    EXPECT_EQ(queue.Size(), 2u);
    EXPECT_EQ(wakes, 2);
}

TEST(ScriptQueueTest, DrainWaitsForAReadyWebViewThenRunsOldestFirst) {
    ScriptQueue queue([] {});
    Recorder page;
    queue.SetWindowPresent(true);
    queue.Push("1");
    queue.Push("2");
    page.Drain(queue);  // no web view
    queue.SetWebViewPresent(true);
    page.Drain(queue);  // not ready
    EXPECT_TRUE(page.ran.empty());
    EXPECT_EQ(queue.Size(), 2u);
    queue.SetReady(true);
    // Pushed when already ready, yet it must run behind the two that waited.
    queue.Push("3");
    page.Drain(queue);
    EXPECT_EQ(page.ran, (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(queue.Size(), 0u);
}

TEST(ScriptQueueTest, ClosingKeepsScriptsFromRunningAndTearDownDiscardsThem) {
    ScriptQueue queue([] {});
    Recorder page;
    queue.SetWindowPresent(true);
    queue.SetWebViewPresent(true);
    queue.SetReady(true);
    queue.Push("x");
    queue.SetClosing();
    page.Drain(queue);
    EXPECT_TRUE(page.ran.empty());
    queue.Discard();
    EXPECT_EQ(queue.Size(), 0u);
}

TEST(ScriptQueueTest, DiagnosticShowsLengthAndFirst80Bytes) {
    EXPECT_EQ(ScriptDiagnostic("go();"), "[Nimbra] ExecuteJsFromQueue: (len=5): go();\n");
    // len reports all 300 bytes though 80 are shown.
    const std::string longScript(300, 'x');
    EXPECT_EQ(ScriptDiagnostic(longScript),
              "[Nimbra] ExecuteJsFromQueue: (len=300): " + std::string(80, 'x') + "\n");
}

}  // namespace
}  // namespace nimbra
