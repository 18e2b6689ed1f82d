/*
 * Passes text to standard error by its length, only while an atomic switch is on.
 */
#include "host/diagnostics.h"

#include <atomic>
#include <cstdio>

namespace nimbra {
namespace {
std::atomic<bool> verbose{false};
}  // namespace

void SetVerbose(bool on) {
    verbose = on;
}

void DebugOutput(std::string_view text) {
    if (verbose) std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace nimbra
