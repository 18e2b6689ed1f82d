// Diagnostic output: what a debugger would show. Standard error on this platform.
#pragma once

#include <string_view>

namespace nimbra {

void DebugOutput(std::string_view text);

}  // namespace nimbra
