// The one random source of the process, seeded once from the platform's random device.
#pragma once

#include <cstddef>

namespace quillmere {

// Uniform over 0 .. n-1 without modulo bias; n must be at least 1. Not for concurrent use
// after the first call (commands run one at a time); the first call itself is thread-safe.
std::size_t uniformIndex(std::size_t n);

}  // namespace quillmere
