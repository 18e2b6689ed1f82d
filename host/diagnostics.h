// Diagnostic output: what a debugger would show. Standard error on this platform, and only when
// asked for (--verbose): a learner's terminal is no log.
#pragma once

#include <string_view>

namespace nimbra {

void SetVerbose(bool on);
void DebugOutput(std::string_view text);

}  // namespace nimbra
