// The window's opening size: the person's last one, else one that uses a large screen, never
// past the work area; and the kept size's line read back, anything else refused.
#include <gtest/gtest.h>

#include "host/window_size.h"

namespace nimbra {
namespace {

TEST(WindowSizeTest, OpensAtTheLastSizeOrOneThatUsesTheScreen) {
    const WindowSize design = {1120, 760};
    struct Case {
        const char* name;
        WindowSize area;
        std::optional<WindowSize> remembered;
        WindowSize opens;
    };
    const Case cases[] = {
        {"a full HD screen is used", {1920, 1050}, std::nullopt, {1440, 787}},
        {"a small laptop gets the design size, within its area",
         {1366, 738},
         std::nullopt,
         {1120, 678}},
        {"no screen known", {0, 0}, std::nullopt, {1120, 760}},
        {"the size given last", {1920, 1050}, WindowSize{900, 640}, {900, 640}},
        {"maximised last", {1920, 1050}, WindowSize{1000, 700, true}, {1000, 700, true}},
        {"a size from a bigger screen fits this one",
         {1280, 690},
         WindowSize{1800, 1000},
         {1240, 630}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OpeningSize(design, c.area, c.remembered), c.opens) << c.name;
}

TEST(WindowSizeTest, TheKeptLineReadsBackAndNothingElseDoes) {
    for (const WindowSize& size : {WindowSize{1440, 860}, WindowSize{1000, 700, true}})
        EXPECT_EQ(ParseWindowSize(FormatWindowSize(size)), size);
    for (const char* bad :
         {"", "1440", "1440 x", "10 10", "1440 860 tall", "-5 800", "9999999 800"})
        EXPECT_EQ(ParseWindowSize(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace nimbra
