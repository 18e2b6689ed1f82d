// The page grows with a window larger than its design size, never shrinks, and fits both ways.
#include <gtest/gtest.h>

#include "host/page_zoom.h"

namespace {

TEST(PageZoomTest, GrowsPastTheDesignSizeAndFitsBothWays) {
    const nimbra::PageScale scale{1148, 768, 2.0};
    struct Case {
        int width, height;
        double zoom;
    } const cases[] = {
        {640, 480, 1.0},        // small windows keep their own compact layout
        {1120, 760, 1.0},       // the default window
        {1366, 768, 1.0},       // wider only: the height has no room to grow
        {1920, 1080, 1.40625},  // the height decides
        {2296, 1900, 2.0},      // the width decides
        {7680, 4320, 2.0},      // at most the largest zoom
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(nimbra::PageZoom(c.width, c.height, scale), c.zoom)
            << c.width << "x" << c.height;
    }
    EXPECT_DOUBLE_EQ(nimbra::PageZoom(1920, 1080, {}), 1.0);  // no design size: never zoomed
    EXPECT_DOUBLE_EQ(nimbra::PageZoom(0, 0, scale), 1.0);
}

}  // namespace
