/*
 * Checks the choice between painting on the CPU and on the GPU at two levels. ChoosePaintPath gets
 * its device folder and settings as arguments, so temporary folders stand in for real hardware.
 * SetPaintPath works on the process's environment, so PaintEnvironment arranges the variables
 * before each call and restores them afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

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
    // Only a path, never created: a device folder that does not exist must lead to the CPU, not to
    // an error.
    const auto missing = gpu.path() / "nothing-here";
    struct Case {
        std::filesystem::path dri;
        const char* softwareGl;
        const char* user;
        bool cpu;
    };
    // With no user setting, a render node gives the GPU unless softwareGl is "1"; "0" counts like
    // unset. A user value that is set but empty still counts as a choice: with the folder missing
    // it gives the GPU, where null gives the CPU.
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

// The variables SetPaintPath reads and writes, set as a case says (null: unset), and put back
// as they were when the case ends.
class PaintEnvironment {
  public:
    PaintEnvironment(const char* cpu, const char* toolkitGl) {
        // Same order as kNames. The last entry stays null, so LIBGL_ALWAYS_SOFTWARE from the
        // machine running the test cannot sway a case.
        const char* values[] = {cpu, toolkitGl, nullptr};
        for (std::size_t i = 0; i < std::size(kNames); ++i) {
            const char* was = std::getenv(kNames[i]);
            // Copied into a string before Set runs, because setenv and unsetenv may invalidate the
            // pointer getenv returned.
            saved_.emplace_back(was ? std::optional<std::string>(was) : std::nullopt);
            Set(kNames[i], values[i]);
        }
    }
    ~PaintEnvironment() {
        for (std::size_t i = 0; i < std::size(kNames); ++i) {
            Set(kNames[i], saved_[i] ? saved_[i]->c_str() : nullptr);
        }
    }
    // A copy would restore the variables a second time, at the end of its own life.
    PaintEnvironment(const PaintEnvironment&) = delete;
    PaintEnvironment& operator=(const PaintEnvironment&) = delete;

  private:
    static constexpr const char* kNames[] = {"WEBKIT_SKIA_ENABLE_CPU_RENDERING", "GDK_GL",
                                             "LIBGL_ALWAYS_SOFTWARE"};
    static void Set(const char* name, const char* value) {
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    std::vector<std::optional<std::string>> saved_;
};

// A null pointer cannot build a std::string, and the marker keeps an unset variable distinct from
// an empty one.
std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "(unset)";
}

TEST(PaintPathTest, PaintingOnTheCpuTurnsTheToolkitsGlOffUnlessTheUserSetIt) {
    struct Case {
        const char* cpu;
        const char* toolkitGl;
        const char* toolkitGlAfter;
    };
    const Case cases[] = {
        {"1", nullptr, "disable"},
        {"1", "always", "always"},  // the user's own setting is kept
        {"0", nullptr, "(unset)"},  // GPU path: the toolkit's GL stays as it is
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cpu) + " " + (c.toolkitGl ? c.toolkitGl : "-"));
        // Needs a name: a temporary would put the old values back before SetPaintPath runs. Every
        // case sets the user's choice, so the result does not depend on the machine's GPU.
        const PaintEnvironment environment(c.cpu, c.toolkitGl);
        const nimbra::PaintChoice choice = nimbra::SetPaintPath();
        EXPECT_EQ(choice.cpu, std::string(c.cpu) == "1");
        EXPECT_EQ(Variable("GDK_GL"), c.toolkitGlAfter);
        EXPECT_EQ(Variable("WEBKIT_SKIA_ENABLE_CPU_RENDERING"), c.cpu);
    }
}

}  // namespace
