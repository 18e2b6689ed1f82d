// The theme fitted to the machine: font stacks trimmed to what is installed, lighter tokens
// where the page is painted on the CPU, and nothing at all when nothing changes.
#include "host/machine_style.h"

#include <gtest/gtest.h>

#include <set>

namespace nimbra {
namespace {

constexpr const char* kTheme = R"(:root {
  --gold: #C8B48C;
  /* --font-fake: "Nope", serif; the comment is not read */
  --font-ui: "Inter", "PingFang SC", 'Noto Sans CJK SC', system-ui, sans-serif;
  --font-mono: "SF Mono", Consolas, monospace;
  --font-serif: "DejaVu Serif", serif, "Noto Sans CJK SC";
  --shadow: 0 8px 30px rgba(0, 0, 0, 0.35);
  /* on the CPU: --cpu-* over its namesake */
  --cpu-shadow: 0 4px 10px rgba(0, 0, 0, 0.35);
}
body { font-family: var(--font-ui); }
)";

TEST(MachineStyleTest, StacksKeepWhatIsInstalledAndCpuTokensTakeTheirPlace) {
    const std::set<std::string> here = {"Noto Sans CJK SC", "DejaVu Serif"};
    std::vector<std::string> asked;
    const auto installed = [&](const std::string& family) {
        asked.push_back(family);
        return here.count(family) > 0;
    };
    const MachineStyle onGpu = MachineStyleFor(kTheme, installed, false);
    EXPECT_EQ(onGpu.css,
              ":root {\n"
              "  --font-ui: 'Noto Sans CJK SC', system-ui, sans-serif !important;\n"
              "  --font-mono: monospace !important;\n"
              "}\n");
    EXPECT_EQ(onGpu.families, (std::vector<std::string>{"Noto Sans CJK SC", "DejaVu Serif"}));
    // Generic families are never looked up; each named one once, whatever stacks name it.
    EXPECT_EQ(asked, (std::vector<std::string>{"Inter", "PingFang SC", "Noto Sans CJK SC",
                                               "SF Mono", "Consolas", "DejaVu Serif"}));
    EXPECT_EQ(MachineStyleFor(kTheme, installed, true).css,
              ":root {\n"
              "  --font-ui: 'Noto Sans CJK SC', system-ui, sans-serif !important;\n"
              "  --font-mono: monospace !important;\n"
              "  --shadow: var(--cpu-shadow) !important;\n"
              "}\n");
    const auto everything = [](const std::string&) { return true; };
    EXPECT_EQ(MachineStyleFor(kTheme, everything, false).css, "");
    EXPECT_EQ(MachineStyleFor("", everything, true).css, "");
}

}  // namespace
}  // namespace nimbra
