// Base64 for bytes that travel to the page inside a JSON message.
#pragma once

#include <string>
#include <string_view>

namespace nimbra {

std::string Base64(std::string_view bytes);

}  // namespace nimbra
