/*
 * Drives the bridge between page and host from raw message text to the exact JSON text of the
 * reply. HandleWebMessage checks the sender, reads the invoke, dispatches it to a handler in the
 * CommandRegistry and passes the reply to a callback; HandleGateMessage does the same for text
 * that carries its origin in front. Events take another way out, as scripts handed to the
 * registry's script runner, and one test joins both ways through a ScriptQueue to fix their order.
 * The rest checks the embedded start script and the limit on nesting depth.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "base/json_read.h"
#include "host/command_contract.h"
#include "host/command_registry.h"
#include "host/script_queue.h"
#include "host/web_message.h"

namespace nimbra {
namespace {

constexpr const char* kPage = "app://quillmere/index.html";
// The contract of the "typed" command: one integer argument, n. The handler reads its arguments
// through this spec, which is what turns a wrong type into an "argument" error.
constexpr ArgSpec kNumber[] = {{.name = "n", .kind = Kind::Integer}};
constexpr CommandSpec kTyped = {"typed", kNumber, {}};

class BridgeTest : public ::testing::Test {
  protected:
    // Each handler stands for one outcome: echo returns its input, throw ends as an "internal"
    // error, refuse as a "refusal", typed can fail on its argument, and bytes returns text that is
    // not valid UTF-8. That last literal is split because b would otherwise be read as part of the
    // hex escape.
    void SetUp() override {
        registry.Register("echo", [](const Json& args) { return args; });
        registry.Register("throw", [](const Json&) -> Json { throw std::runtime_error("boom"); });
        registry.Register("typed",
                          [](const Json& args) { return Json(Args(kTyped, args).integer("n")); });
        registry.Register("refuse", [](const Json&) -> Json { throw Refusal("文件不存在"); });
        registry.Register("bytes", [](const Json&) {
            return Json(
                std::string("a\xFF"
                            "b"));
        });
    }

    // The replies HandleWebMessage posts for one message.
    std::vector<std::string> Send(const std::string& message, std::string_view sender = kPage) {
        std::vector<std::string> replies;
        // Replies are gathered while the call runs. The callback refers to a local vector, so it
        // must not be kept and called after this function returns.
        HandleWebMessage(registry, message, sender,
                         [&](const std::string& json) { replies.push_back(json); });
        return replies;
    }

    CommandRegistry registry;
};

TEST_F(BridgeTest, AnswersInvokesAndDropsMalformedMessages) {
    struct Case {
        std::string message;
        std::string reply;  // empty: no reply at all
    };
    const std::string none;
    // Replies are compared as text, so key order counts: keys come out sorted, which is why echo
    // returns a before b although b was sent first. Missing args reach the handler as null. The id
    // 18446744073709551615 must saturate to 2147483647 and not wrap round to -1.
    const Case cases[] = {
        {R"({"id":1,"cmd":"echo","args":{"b":2,"a":"中"}})",
         R"({"id":1,"ok":true,"result":{"a":"中","b":2}})"},
        {R"({"id":1,"cmd":"echo","args":[1]})", R"({"id":1,"ok":true,"result":[1]})"},
        {R"({"id":2,"cmd":"nope","args":{}})",
         R"({"error":"没有这个命令：nope","id":2,"kind":"internal","ok":false})"},
        {R"({"id":3,"cmd":"throw","args":{}})",
         R"({"error":"throw：boom","id":3,"kind":"internal","ok":false})"},
        {R"({"id":4,"cmd":"typed","args":{"n":"x"}})",
         R"({"error":"typed：参数 n 应为整数，而不是文字","id":4,"kind":"argument","ok":false})"},
        {R"({"id":5,"cmd":"typed","args":{"n":9}})", R"({"id":5,"ok":true,"result":9})"},
        {R"({"id":5,"cmd":"refuse"})",
         R"({"error":"文件不存在","id":5,"kind":"refusal","ok":false})"},
        // ids: fractions cut toward zero, far values saturate
        {R"({"id":7.9,"cmd":"echo"})", R"({"id":7,"ok":true,"result":null})"},
        {R"({"id":-7.9,"cmd":"echo","args":0})", R"({"id":-7,"ok":true,"result":0})"},
        {R"({"id":1e300,"cmd":"echo","args":{}})", R"({"id":2147483647,"ok":true,"result":{}})"},
        {R"({"id":-99999999999,"cmd":"echo","args":{}})",
         R"({"id":-2147483648,"ok":true,"result":{}})"},
        {R"({"id":18446744073709551615,"cmd":"echo","args":{}})",
         R"({"id":2147483647,"ok":true,"result":{}})"},
        // invalid UTF-8 in a result is repaired, not a reason to stay silent
        {R"({"id":6,"cmd":"bytes","args":{}})",
         "{\"id\":6,\"ok\":true,\"result\":\"a\xEF\xBF\xBD"
         "b\"}"},
        // no invoke: nothing says whom to answer
        {R"({"cmd":"echo","args":{}})", none},
        {R"({"id":"5","cmd":"echo","args":{}})", none},
        {R"({"id":null,"cmd":"echo","args":{}})", none},
        {R"({"id":true,"cmd":"echo","args":{}})", none},
        {R"({"id":1,"args":{}})", none},
        {R"({"id":1,"cmd":5,"args":{}})", none},
        {R"([{"id":1,"cmd":"echo"}])", none},
        {R"(42)", none},
        {R"({"id":1,)", none},
        {Json("not json").dump(), none},
        {Json(R"({"id":1,"cmd":"echo"})").dump(), none},  // an invoke's text, encoded twice
        {R"(/* c */ {"id":1,"cmd":"echo"})", none},
        {"", none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const auto replies = Send(c.message);
        if (c.reply.empty()) {
            EXPECT_TRUE(replies.empty());
        } else {
            // Stops the test before replies[0] is read from an empty vector, and also catches a
            // message answered twice.
            ASSERT_EQ(replies.size(), 1u);
            EXPECT_EQ(replies[0], c.reply);
        }
    }
}

// The gate puts the sender's origin before the invoke's text, on a line of its own.
TEST_F(BridgeTest, GateMessagesCarryTheirOrigin) {
    std::vector<std::string> replies;
    const auto send = [&](std::string_view text) {
        HandleGateMessage(registry, text, [&](const std::string& r) { replies.push_back(r); });
    };
    // Only this message has the app's origin, a line break and then the invoke. The next three
    // have a foreign origin, no origin, and an origin without the line break.
    send("app://quillmere\n{\"id\":1,\"cmd\":\"echo\",\"args\":2}");
    send("https://evil.example\n{\"id\":2,\"cmd\":\"echo\",\"args\":2}");
    send("{\"id\":3,\"cmd\":\"echo\",\"args\":2}");
    send("app://quillmere{\"id\":4,\"cmd\":\"echo\",\"args\":2}");
    // One comparison covers all four messages: a reply to id 2, 3 or 4 would make the vector
    // longer.
    EXPECT_EQ(replies, std::vector<std::string>{R"({"id":1,"ok":true,"result":2})"});
}

TEST_F(BridgeTest, AnswersOnlyDocumentsOfTheAppOrigin) {
    const std::string invoke = R"({"id":1,"cmd":"echo","args":{}})";
    // Scheme and host match in either case, and whatever follows the host as a path, query or
    // fragment makes no difference.
    for (const char* sender : {"app://quillmere/index.html", "app://quillmere", "APP://Quillmere/x",
                               "app://quillmere?x", "app://quillmere#y"}) {
        SCOPED_TRACE(sender);
        EXPECT_EQ(Send(invoke, sender).size(), 1u);
    }
    for (const char* sender :
         {"", "about:blank", "about:srcdoc", "https://quillmere/", "https://evil.example/",
          "app://quillmere.evil/", "app://evil/quillmere", "app://user@quillmere/",
          "app://quillmere:8080/", "app:quillmere", "null", "file:///index.html"}) {
        SCOPED_TRACE(sender);
        EXPECT_TRUE(Send(invoke, sender).empty());
    }
}

// Registering a name again replaces its handler without an error. Names are matched by case, so X
// stays unknown, and Dispatch reports that in the Reply with ok false and the message as its
// value, not by throwing.
TEST(CommandRegistryTest, LaterRegistrationWins) {
    CommandRegistry registry;
    registry.Register("x", [](const Json&) { return Json(1); });
    registry.Register("x", [](const Json&) { return Json(2); });
    EXPECT_EQ(registry.Dispatch("x", {}).value, 2);
    const Reply unknown = registry.Dispatch("X", {});
    EXPECT_FALSE(unknown.ok);
    EXPECT_EQ(unknown.value, "没有这个命令：X");
}

TEST(CommandRegistryTest, EventsAreLostBeforeARunnerAndArriveInOrderAfter) {
    CommandRegistry registry;
    registry.Emit("early", Json::object());  // nobody to run it: gone for good
    std::vector<std::string> scripts;
    registry.SetScriptRunner([&](const std::string& s) { scripts.push_back(s); });
    // The data is embedded as JSON whatever its type: a filled object here, then an empty object
    // and null. Each event becomes one script, and the early one must not turn up among them.
    registry.Emit("book.changed", Json{{"id", "cet4"}, {"name", "四级"}});
    registry.Emit("progress.saved", Json::object());
    registry.Emit("file-dropped", nullptr);
    EXPECT_EQ(
        scripts,
        (std::vector<std::string>{
            R"(__nimbra_internal_emit({"data":{"id":"cet4","name":"四级"},"event":"book.changed"});)",
            R"(__nimbra_internal_emit({"data":{},"event":"progress.saved"});)",
            R"(__nimbra_internal_emit({"data":null,"event":"file-dropped"});)",
        }));
}

TEST(CommandRegistryTest, HandlerMayRegisterAndEmitWithoutDeadlock) {
    CommandRegistry registry;
    std::vector<std::string> scripts;
    registry.SetScriptRunner([&](const std::string& s) { scripts.push_back(s); });
    // The handler uses the registry while Dispatch is still running it. If the registry held a
    // plain lock during the handler, Register, Emit or the nested Dispatch would wait for ever and
    // the test would hang.
    registry.Register("outer", [&](const Json&) {
        registry.Register("inner", [](const Json&) { return Json("in"); });
        registry.Emit("e", 1);
        return registry.Dispatch("inner", nullptr).value;
    });
    EXPECT_EQ(registry.Dispatch("outer", {}).value, "in");
    // The event went to the runner although it was emitted inside a running handler.
    EXPECT_EQ(scripts.size(), 1u);
}

// An event emitted by a command reaches the page only after that command's reply.
TEST(CommandRegistryTest, EventFromAHandlerRunsAfterItsReply) {
    CommandRegistry registry;
    std::vector<std::string> page;
    // The callback passed to the queue does nothing, because the test drains the queue by hand.
    ScriptQueue queue([] {});
    // Window, web view and page are all marked as present and ready before the event is emitted,
    // so the queue has no reason to hold it back.
    queue.SetWindowPresent(true);
    queue.SetWebViewPresent(true);
    queue.SetReady(true);
    registry.SetScriptRunner(queue.Runner());
    registry.Register("save", [&](const Json&) {
        registry.Emit("progress.saved", Json::object());
        return Json{{"ok", true}};
    });
    HandleWebMessage(registry, R"({"id":1,"cmd":"save","args":{}})", kPage,
                     [&](const std::string& json) { page.push_back("reply " + json); });
    // Runs once the reply has been posted. The runner only queued the script when the handler
    // emitted it, so it lands in page as the second entry.
    queue.Drain([&](const std::string& script) { page.push_back("script " + script); });
    ASSERT_EQ(page.size(), 2u);
    EXPECT_EQ(page[0], R"(reply {"id":1,"ok":true,"result":{"ok":true}})");
    EXPECT_EQ(page[1], R"(script __nimbra_internal_emit({"data":{},"event":"progress.saved"});)");
}

}  // namespace
}  // namespace nimbra

#include "host/init_script.h"

namespace nimbra {
namespace {

// Checks the start, a line from the body and the very end, so a script cut short while being
// embedded is noticed. The last 6 characters are the closing })(); and its newline; on a script
// shorter than that, substr would throw.
TEST(InitScriptTest, IsEmbeddedWhole) {
    const std::string_view script = InitScript();
    EXPECT_EQ(script.substr(0, 2), "//");
    EXPECT_NE(script.find("window.__nimbra__ = nimbra;"), std::string_view::npos);
    EXPECT_EQ(script.substr(script.size() - 6), "})();\n");
}

}  // namespace
}  // namespace nimbra

namespace nimbra {
namespace {

// Nested(3) gives [[[]]], valid JSON with arrays inside one another and nothing in the innermost.
// The depth must not be negative, as it is used as a string length.
std::string Nested(int depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// Writing or copying a value recurses once per level: far too deep a message must be refused
// before it can exhaust the stack, while ordinary nesting still works.
TEST(BridgeLimitsTest, DeeplyNestedMessagesAreDroppedNotFatal) {
    CommandRegistry registry;
    registry.Register("echo", [](const Json& args) { return args; });
    // Counts over the whole test, so it has to stay at 1 after the first message.
    int replies = 0;
    const auto send = [&](const std::string& args) {
        HandleWebMessage(registry, R"({"id":1,"cmd":"echo","args":)" + args + "}",
                         "app://quillmere/", [&](const std::string&) { ++replies; });
    };
    // The invoke object around the arguments adds one level, so the message as a whole is
    // kMaxJsonDepth - 1 deep, just within the limit.
    send(Nested(kMaxJsonDepth - 2));
    EXPECT_EQ(replies, 1);
    // Reaching the next line is part of the check: the message must be dropped without a reply and
    // without ending the process.
    send(Nested(200000));
    EXPECT_EQ(replies, 1);
    // A posted string whose text is itself deeply nested.
    HandleWebMessage(registry, Json(Nested(200000)).dump(), "app://quillmere/",
                     [&](const std::string&) { ++replies; });
    EXPECT_EQ(replies, 1);
}

}  // namespace
}  // namespace nimbra
