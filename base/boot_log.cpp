#include "base/boot_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "base/app_paths.h"
#include "base/handle.h"

namespace nimbra {

void WriteBootLog(std::string_view line) {
    WriteBootLog(AppTempDir(), line);
}

void WriteBootLog(const std::filesystem::path& folder, std::string_view line) {
    if (!EnsurePrivateDir(folder)) return;
    const std::filesystem::path file = folder / "_boot.log";
    UniqueFd fd(::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd) return;
    // One write per line, so lines of two processes never interleave within a line.
    const std::string text = std::string(line) + "\r\n";
    WriteAll(fd.get(), text.data(), text.size());
}

}  // namespace nimbra
