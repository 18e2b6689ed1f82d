/*
 * Fits the design size into the window and clamps the ratio.
 */
#include "host/page_zoom.h"

#include <algorithm>

namespace nimbra {

double PageZoom(std::int32_t width, std::int32_t height, const PageScale& scale) {
    if (scale.designWidth <= 0 || scale.designHeight <= 0 || width <= 0 || height <= 0) return 1.0;
    const double fit = std::min(static_cast<double>(width) / scale.designWidth,
                                static_cast<double>(height) / scale.designHeight);
    // std::clamp needs an upper bound no lower than 1.0, so a smaller maxZoom counts as 1.0.
    return std::clamp(fit, 1.0, std::max(scale.maxZoom, 1.0));
}

}  // namespace nimbra
