// The page-to-native entry point of the bridge.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "host/command_registry.h"

namespace nimbra {

using ReplyFn = std::function<void(const std::string& json)>;

// Handles one message the page posted (its JSON text). `senderUri` is the address of the
// document that sent it; a message from any other origin than the app's is dropped, as are
// malformed ones. At most one reply is posted, and exactly one for every well-formed invoke.
void HandleWebMessage(CommandRegistry& registry, const std::string& messageJsonText,
                      std::string_view senderUri, const ReplyFn& reply);

}  // namespace nimbra
