// A style sheet that fits the page's theme to this machine, laid over it as a user style sheet:
// each font stack (--font-*) trimmed to the families installed here, so the web view never
// looks up a family it cannot find; and, where the page is painted on the CPU, each token that
// has a lighter form (--cpu-<token>) taking it, since a large soft shadow costs its whole blur
// at every repaint there.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace nimbra {

struct MachineStyle {
    std::string css;                    // empty when nothing changes
    std::vector<std::string> families;  // the named families the stacks keep, each once
};

// `installed(family)` says whether a named family is on the machine, asked once per family;
// generic families (serif, sans-serif, monospace, system-ui, …) are always kept.
MachineStyle MachineStyleFor(std::string_view themeCss,
                             const std::function<bool(const std::string& family)>& installed,
                             bool cpuPainting);

}  // namespace nimbra
