/*
 * Looks up a command's handler by name, runs it and turns what it throws into a failed Reply, and
 * passes events to the page as script text. One mutex guards both the handler table and the script
 * runner. Dispatch and Emit copy what they need under it and make the call after releasing it.
 */
#include "host/command_registry.h"

#include <exception>
#include <utility>

#include "base/json_read.h"

namespace nimbra {

CommandRegistry& CommandRegistry::Instance() {
    static CommandRegistry instance;  // thread-safe first use, never destroyed before exit
    return instance;
}

void CommandRegistry::Register(const std::string& name, CommandHandler handler) {
    std::lock_guard lock(mutex_);
    // A name registered twice keeps the later handler; a call already dispatched runs on its own
    // copy.
    handlers_[name] = std::move(handler);
}

void CommandRegistry::SetScriptRunner(ScriptRunner runner) {
    std::lock_guard lock(mutex_);
    runner_ = std::move(runner);
}

Reply CommandRegistry::Dispatch(const std::string& name, const Json& args) {
    CommandHandler handler;
    {
        std::lock_guard lock(mutex_);
        auto it = handlers_.find(name);
        if (it == handlers_.end())
            return {false, "没有这个命令：" + name.substr(0, 64), FailureKind::Internal};
        handler = it->second;
    }
    // Outside the lock: a handler may register commands or emit events itself.
    try {
        return {true, handler(args)};
    } catch (const Refusal& e) {
        // Must stay ahead of std::exception, which would also catch a Refusal and prefix the
        // command's name.
        return {false, e.what(), FailureKind::Refusal};
    } catch (const ArgumentError& e) {
        return {false, name + "：" + e.what(), FailureKind::Argument};
    } catch (const std::exception& e) {
        // The command's name first: an error without it cannot be traced to its caller.
        return {false, name + "：" + e.what(), FailureKind::Internal};
    }
}

std::string_view FailureKindName(FailureKind kind) {
    switch (kind) {
        case FailureKind::Refusal:
            return "refusal";
        case FailureKind::Argument:
            return "argument";
        case FailureKind::Internal:
            break;
    }
    // Internal lands here, as would a value outside the enum.
    return "internal";
}

void CommandRegistry::Emit(const std::string& event, const Json& payload) {
    ScriptRunner runner;
    {
        std::lock_guard lock(mutex_);
        runner = runner_;
    }
    if (!runner) return;
    runner(EventScript(event, payload));
}

std::string DumpCompact(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string EventScript(const std::string& event, const Json& payload) {
    // Event "saved" with payload 1 gives __nimbra_internal_emit({"data":1,"event":"saved"}); where
    // JSON escaping keeps quotes in the payload from ending a string early.
    return "__nimbra_internal_emit(" + DumpCompact(Json{{"data", payload}, {"event", event}}) +
           ");";
}

}  // namespace nimbra
