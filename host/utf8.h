// UTF-8 repair for names and texts that arrive as raw bytes.
#pragma once

#include <string>
#include <string_view>

namespace nimbra {

// Each byte that does not start a well-formed UTF-8 sequence becomes U+FFFD.
std::string RepairUtf8(std::string_view bytes);

}  // namespace nimbra

namespace nimbra {

bool IsValidUtf8(std::string_view bytes);

}  // namespace nimbra
