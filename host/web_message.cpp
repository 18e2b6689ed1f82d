#include "host/web_message.h"

#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>

#include "host/app_origin.h"

namespace nimbra {

int ReadInt32(const Json& value) {
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    switch (value.type()) {
        case Json::value_t::boolean:
            return value.get<bool>() ? 1 : 0;
        case Json::value_t::number_integer: {
            const auto v = value.get<std::int64_t>();
            return v < kMin ? kMin : v > kMax ? kMax : static_cast<int>(v);
        }
        case Json::value_t::number_unsigned: {
            const auto v = value.get<std::uint64_t>();
            return v > static_cast<std::uint64_t>(kMax) ? kMax : static_cast<int>(v);
        }
        case Json::value_t::number_float: {
            const double v = std::trunc(value.get<double>());
            if (std::isnan(v)) return 0;
            return v <= kMin ? kMin : v >= kMax ? kMax : static_cast<int>(v);
        }
        default:
            // Same error as the JSON library's own conversion, so the text reads familiar.
            return value.get<int>();
    }
}

void HandleWebMessage(const std::string& messageJsonText, std::string_view senderUri,
                      const ReplyFn& reply) {
    HandleWebMessage(CommandRegistry::Instance(), messageJsonText, senderUri, reply);
}

void HandleWebMessage(CommandRegistry& registry, const std::string& messageJsonText,
                      std::string_view senderUri, const ReplyFn& reply) {
    if (!IsAppOrigin(senderUri)) return;
    try {
        Json message = Json::parse(messageJsonText);
        if (message.is_string()) message = Json::parse(message.get<std::string>());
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
