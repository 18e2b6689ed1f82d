#include "host/paint_path.h"

#include <cstdlib>
#include <system_error>

namespace nimbra {
namespace {

constexpr const char* kCpuVariable = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";
constexpr const char* kToolkitGlVariable = "GDK_GL";

bool HasRenderNode(const std::filesystem::path& dri) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dri, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename().string().starts_with("renderD")) return true;
    }
    return false;  // no folder, or unreadable: no driver the program can use
}

}  // namespace

PaintChoice ChoosePaintPath(const std::filesystem::path& driFolder, const char* softwareGl,
                            const char* userChoice) {
    if (userChoice) {
        const bool cpu = *userChoice != '\0' && std::string(userChoice) != "0";
        return {cpu, std::string(kCpuVariable) + "=" + userChoice + " set by the user"};
    }
    if (softwareGl && std::string(softwareGl) == "1") return {true, "software GL asked for"};
    if (!HasRenderNode(driFolder)) return {true, "no GPU render node"};
    return {false, "GPU render node present"};
}

PaintChoice SetPaintPath() {
    PaintChoice choice = ChoosePaintPath("/dev/dri", std::getenv("LIBGL_ALWAYS_SOFTWARE"),
                                         std::getenv(kCpuVariable));
    if (!choice.cpu) return choice;
    setenv(kCpuVariable, "1", 0);
    // The window draws nothing with GL itself: where the page is painted on the CPU, the
    // toolkit's probe of GL at start only loads and sets up the emulation.
    setenv(kToolkitGlVariable, "disable", 0);
    return choice;
}

}  // namespace nimbra
