// UTF-8 checks and repair for names and texts that arrive as raw bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace nimbra {

// Each byte that does not start a well-formed UTF-8 sequence becomes U+FFFD.
std::string RepairUtf8(std::string_view bytes);

bool IsValidUtf8(std::string_view bytes);

// The longest prefix of at most `maxBytes` that ends between two UTF-8 sequences.
std::string TruncateUtf8(std::string_view text, std::size_t maxBytes);

}  // namespace nimbra
