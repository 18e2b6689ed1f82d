// How far the page is zoomed in a window of a given size: a page laid out for a frame of its
// design size grows with a larger window instead of leaving the frame small in the middle of it.
#pragma once

#include <cstdint>

namespace nimbra {

struct PageScale {
    // Logical pixels at which the page is shown at 100 %; 0: never zoomed.
    std::int32_t designWidth = 0;
    std::int32_t designHeight = 0;
    double maxZoom = 1.0;
};

// 1 up to the design size; beyond it the smaller of the two ratios (the page still fits both
// ways), at most `maxZoom`.
double PageZoom(std::int32_t width, std::int32_t height, const PageScale& scale);

}  // namespace nimbra
