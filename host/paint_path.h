// Where the web view paints the page: through GL, or on the CPU.
#pragma once

#include <filesystem>
#include <string>

namespace nimbra {

struct PaintChoice {
    bool cpu = false;
    std::string reason;  // for the boot log
};

// Without a GPU driver, GL is emulated on the CPU: painting the page through it compiles
// shaders for seconds before the first frame and then costs a frame's worth at every typed
// letter, where painting on the CPU directly takes milliseconds; the web view then also shows
// the page without compositing it through GL. A machine with a render node
// under `driFolder` has a driver; `softwareGl` is LIBGL_ALWAYS_SOFTWARE, `userChoice` what the
// user set WEBKIT_SKIA_ENABLE_CPU_RENDERING to (null when unset: theirs is kept).
PaintChoice ChoosePaintPath(const std::filesystem::path& driFolder, const char* softwareGl,
                            const char* userChoice);

// Applies the choice for this process and the web processes it starts, keeping what the user
// set; painting on the CPU also turns the toolkit's own GL off. Call before the toolkit starts.
PaintChoice SetPaintPath();

}  // namespace nimbra
