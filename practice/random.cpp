/*
 * Draws from one static Mersenne Twister; an n of 0 would wrap the upper bound.
 */
#include "practice/random.h"

#include <random>

namespace quillmere {

std::size_t uniformIndex(std::size_t n) {
    static std::mt19937 generator{std::random_device{}()};
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(generator);
}

}  // namespace quillmere
