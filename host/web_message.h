// The page-to-native entry point of the bridge.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "host/command_registry.h"

namespace nimbra {

using ReplyFn = std::function<void(const std::string& json)>;

// Handles one invoke the page posted: the text of {"id": <integer>, "cmd": <name>, "args": ...}.
// `senderUri` is the address of the document that sent it; a message from any other origin
// than the app's is dropped, as is one that is no invoke (nothing says whom to answer). Every
// invoke is answered exactly once: {"id", "ok": true, "result"} or {"id", "ok": false, "error",
// "kind"}, the kind one of refusal, argument, internal.
void HandleWebMessage(CommandRegistry& registry, std::string_view messageJsonText,
                      std::string_view senderUri, const ReplyFn& reply);

// A message as the gate script forwards it: the sender's origin, a line feed, then the invoke's
// text (an origin never holds a line feed). Anything else is dropped.
void HandleGateMessage(CommandRegistry& registry, std::string_view gateText, const ReplyFn& reply);

}  // namespace nimbra
