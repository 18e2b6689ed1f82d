/*
 * Checks where a posted text came from, then its JSON shape, and only then dispatches the command
 * and wraps the outcome with the caller's id; the gate form splits off the origin and takes the
 * same path.
 */
#include "host/web_message.h"

#include <exception>
#include <utility>

#include "base/json_read.h"
#include "host/app_origin.h"

namespace nimbra {

void HandleWebMessage(CommandRegistry& registry, std::string_view messageJsonText,
                      std::string_view senderUri, const ReplyFn& reply) {
    if (!IsAppOrigin(senderUri)) return;
    Json message;
    try {
        message = ParseJson(messageJsonText);
    } catch (const std::exception&) {
        return;  // not JSON: there is no id to answer
    }
    if (!message.is_object()) return;
    const auto id = message.find("id");
    const auto cmd = message.find("cmd");
    if (id == message.end() || !id->is_number() || cmd == message.end() || !cmd->is_string())
        return;
    const auto args = message.find("args");
    // A named constant makes both arms of the conditional below lvalues, so choosing between them
    // copies no arguments.
    static const Json kNoArgs;
    Reply r = registry.Dispatch(cmd->get_ref<const std::string&>(),
                                args == message.end() ? kNoArgs : *args);
    Json out = {{"id", ReadInt32(*id)}, {"ok", r.ok}};
    out[r.ok ? "result" : "error"] = std::move(r.value);  // a long list is not copied
    if (!r.ok) out["kind"] = FailureKindName(r.failure);
    reply(DumpCompact(out));
}

void HandleGateMessage(CommandRegistry& registry, std::string_view gateText, const ReplyFn& reply) {
    // Only the first line feed splits; later ones stay in the JSON text, where they are ordinary
    // whitespace.
    const auto split = gateText.find('\n');
    if (split == std::string_view::npos) return;
    HandleWebMessage(registry, gateText.substr(split + 1), gateText.substr(0, split), reply);
}

}  // namespace nimbra
