#include "host/diagnostics.h"

#include <cstdio>

namespace nimbra {

void DebugOutput(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace nimbra
