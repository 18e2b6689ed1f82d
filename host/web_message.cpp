#include "host/web_message.h"

#include <exception>

#include "base/json_read.h"
#include "host/app_origin.h"

namespace nimbra {

void HandleWebMessage(CommandRegistry& registry, const std::string& messageJsonText,
                      std::string_view senderUri, const ReplyFn& reply) {
    if (!IsAppOrigin(senderUri)) return;
    try {
        Json message = ParseJson(messageJsonText);
        if (message.is_string()) message = ParseJson(message.get<std::string>());
        if (!message.is_object()) return;
        const auto flag = message.find("__nimbra_invoke");
        if (flag == message.end()) return;
        if (!flag->get<bool>()) return;  // a non-boolean throws: dropped by the guard

        const int id = ReadInt32(message.at("id"));
        const std::string cmd = message.at("cmd").get<std::string>();
        const auto args = message.find("args");
        const std::string argsText = args == message.end() ? "null" : DumpCompact(*args);

        const std::string resultText = registry.Dispatch(cmd, argsText);
        Json result;
        try {
            result = Json::parse(resultText);
        } catch (const Json::parse_error&) {
            result = resultText;  // a reply is owed even when the result is not JSON
        }
        Json out = Json::object();
        out["__nimbra_result"] = true;
        out["id"] = id;
        out["result"] = std::move(result);
        reply(DumpCompact(out));
    } catch (const std::exception&) {
        // Malformed messages are dropped without a reply: the page cannot be told who it is.
    }
}

}  // namespace nimbra
