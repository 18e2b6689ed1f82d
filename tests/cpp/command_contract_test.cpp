// Every command refuses, at the door and naming itself and the key, what its declaration does
// not allow: a key it does not take, a required key left out, a value of the wrong kind. Nothing
// is changed by a refused call.
#include <gtest/gtest.h>

#include <string>

#include "command_harness.h"

namespace {

using testing_support::CommandHarness;
using testing_support::TempDir;
using Json = nlohmann::json;

// A value of every kind but `kind`'s own.
Json wrongValueFor(const std::string& kind) {
    return kind == "text" ? Json(5) : Json("x");
}

// A value the declaration allows, for the keys a case leaves as they should be.
Json goodValueFor(const Json& arg) {
    const std::string kind = arg["kind"];
    if (kind == "text") return arg.contains("choices") ? arg["choices"][0] : Json("/nonexistent");
    if (kind == "integer" || kind == "number") return arg.value("low", 1.0);
    if (kind == "boolean") return true;
    if (kind == "list") return Json::array();
    return Json::object();
}

Json requiredArgs(const Json& declared, const std::string& without = "") {
    Json args = Json::object();
    for (const Json& arg : declared) {
        if (arg["required"] == true && arg["name"] != without)
            args[arg["name"]] = goodValueFor(arg);
    }
    return args;
}

TEST(CommandContractTest, EveryCommandRefusesWhatItsDeclarationDoesNotAllow) {
    TempDir dir;
    CommandHarness app(dir.path());
    app.Invoke("word.grade", {{"id", "abandon"}, {"typed", "abandon"}});  // a file to keep
    const std::string before = testing_support::ReadFile(app.ProgressPath());
    const auto records = app.service().records().store().words;
    const Json commands = quillmere::contractJson()["commands"];
    ASSERT_GT(commands.size(), 20u);
    int cases = 0;
    for (const auto& item : commands.items()) {
        const std::string name = item.key();
        const Json& command = item.value();
        SCOPED_TRACE(name);
        const Json& declared = command["args"];
        const auto refused = [&](const Json& args, const std::string& key,
                                 const std::string& refusal = "") {
            SCOPED_TRACE(args.dump());
            const Json answer = app.Invoke(name, args);
            ++cases;
            ASSERT_TRUE(answer.contains("error")) << answer;
            const std::string error = answer["error"];
            if (!refusal.empty() && error == refusal) {
                EXPECT_EQ(app.lastKind, "refusal");
                return;
            }
            EXPECT_EQ(error.rfind(name + "：参数 " + key + " ", 0), 0u) << error;
            EXPECT_EQ(app.lastKind, "argument");
        };
        // A misspelt key is never taken for a missing one with its default.
        Json unknown = requiredArgs(declared);
        unknown["typo"] = 1;
        refused(unknown, "typo");
        for (const Json& arg : declared) {
            const std::string key = arg["name"];
            if (arg["required"] == true) refused(requiredArgs(declared, key), key);
            Json wrong = requiredArgs(declared);
            wrong[key] = wrongValueFor(arg["kind"]);
            refused(wrong, key, arg.value("refusal", ""));
            if (arg.contains("choices")) {
                Json other = requiredArgs(declared);
                other[key] = "none-of-these";
                refused(other, key);
            }
            if (arg.contains("high")) {
                Json over = requiredArgs(declared);
                over[key] = arg["high"].get<double>() + 1;
                refused(over, key, arg.value("refusal", ""));
            }
        }
    }
    EXPECT_GT(cases, 100);
    EXPECT_EQ(testing_support::ReadFile(app.ProgressPath()), before);
    EXPECT_EQ(app.service().records().store().words, records);
}

// The settings the page may set are those the progress file keeps but the last book and the
// accent of before; each carries its default, and a number its range and the learner's refusal.
TEST(CommandContractTest, TheSettingsDeclarationIsWhatTheNativeSideKeeps) {
    const Json settings = quillmere::contractJson()["settings"];
    const Json defaults = quillmere::settingsToJson(quillmere::Settings{});
    EXPECT_EQ(settings.size() + 2, defaults.size());
    for (const Json& s : settings) {
        SCOPED_TRACE(s.dump());
        EXPECT_EQ(s["default"], defaults[s["key"].get<std::string>()]);
        if (s["kind"] == "integer" || s["kind"] == "number") {
            EXPECT_LT(s["low"], s["high"]);
            EXPECT_TRUE(s.contains("refusal"));
        }
    }
}

}  // namespace
