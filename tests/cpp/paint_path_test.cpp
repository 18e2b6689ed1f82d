#include <gtest/gtest.h>

#include "host/paint_path.h"
#include "temp_dir.h"

namespace {

using testing_support::TempDir;
using testing_support::WriteFile;

TEST(PaintPathTest, CpuWithoutAGpuDriverUnlessTheUserChose) {
    TempDir gpu;
    WriteFile(gpu.path() / "card0", "");
    WriteFile(gpu.path() / "renderD128", "");
    TempDir cardOnly;  // a display device without a render node: no driver to paint with
    WriteFile(cardOnly.path() / "card0", "");
    const auto missing = gpu.path() / "nothing-here";
    struct Case {
        std::filesystem::path dri;
        const char* softwareGl;
        const char* user;
        bool cpu;
    };
    const Case cases[] = {
        {gpu.path(), nullptr, nullptr, false},
        {cardOnly.path(), nullptr, nullptr, true},
        {missing, nullptr, nullptr, true},
        {gpu.path(), "1", nullptr, true},
        {gpu.path(), "0", nullptr, false},
        {missing, nullptr, "0", false},  // the user's own setting wins either way
        {gpu.path(), nullptr, "1", true},
        {missing, nullptr, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dri.string() + " " + (c.softwareGl ? c.softwareGl : "-") + " " +
                     (c.user ? c.user : "-"));
        const nimbra::PaintChoice choice = nimbra::ChoosePaintPath(c.dri, c.softwareGl, c.user);
        EXPECT_EQ(choice.cpu, c.cpu);
        EXPECT_FALSE(choice.reason.empty());
    }
}

}  // namespace
