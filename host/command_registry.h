// The process-wide table from command name to handler, and the way events reach the page.
#pragma once

#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

#include <nlohmann/json.hpp>

namespace nimbra {

using Json = nlohmann::json;

// Takes the argument value, returns the result; fails by throwing a std::exception.
using CommandHandler = std::function<Json(const Json&)>;

// A failure whose reason is for the learner as it stands (in Chinese, naming the file or the
// list): the bridge passes it on without the command's name.
class Refusal : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Why a command gave no result: a refusal the learner reads as it stands, arguments the page
// got wrong, or a fault of the program (an unknown command among them).
enum class FailureKind { Refusal, Argument, Internal };
std::string_view FailureKindName(FailureKind kind);

// One command's outcome: the result, or why there is none.
struct Reply {
    bool ok = false;
    Json value;  // the result when ok, else the error text
    FailureKind failure = FailureKind::Internal;
};
using ScriptRunner = std::function<void(const std::string&)>;

class CommandRegistry {
  public:
    CommandRegistry() = default;
    CommandRegistry(const CommandRegistry&) = delete;
    CommandRegistry& operator=(const CommandRegistry&) = delete;

    static CommandRegistry& Instance();

    void Register(const std::string& name, CommandHandler handler);
    void SetScriptRunner(ScriptRunner runner);

    // Runs the command. A failure's text names the command ("<command>：<reason>"), but for a
    // Refusal, whose reason is passed on as it is.
    Reply Dispatch(const std::string& name, const Json& args);

    // Lost, not kept, while no script runner is set.
    void Emit(const std::string& event, const Json& payload);

  private:
    std::mutex mutex_;
    std::unordered_map<std::string, CommandHandler> handlers_;
    ScriptRunner runner_;
};

// Compact, keys in byte order, UTF-8 unescaped; invalid UTF-8 becomes U+FFFD instead of throwing.
std::string DumpCompact(const Json& value);

// The script that delivers one event to the page's __nimbra_internal_emit.
std::string EventScript(const std::string& event, const Json& payload);

}  // namespace nimbra
