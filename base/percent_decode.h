// Text with %XX escapes (a URI's path) as the bytes they stand for.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nimbra {

// Nothing when an escape is cut short or not two hexadecimal digits.
std::optional<std::string> PercentDecoded(std::string_view text);

}  // namespace nimbra
