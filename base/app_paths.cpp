#include "base/app_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace nimbra {
namespace fs = std::filesystem;

namespace {

// Without HOME the per-user folders live in a folder of the shared temporary folder. Anyone can
// create a name there first: a folder that is not ours alone is refused, and a new private one
// with a random name is used for this run instead.
fs::path PrivateTempBase() {
    const fs::path base = fs::temp_directory_path() / ("quillmere-" + std::to_string(getuid()));
    ::mkdir(base.c_str(), 0700);
    struct stat st {};
    if (::lstat(base.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
        (st.st_mode & 077) == 0) {
        return base;
    }
    static const fs::path fresh = [] {
        std::string pattern =
            (fs::temp_directory_path() / ("quillmere-" + std::to_string(getuid()) + "-XXXXXX"))
                .string();
        return ::mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
    }();
    return fresh;
}

// An XDG variable counts only when it holds an absolute path, as the base-directory rules say.
fs::path XdgDir(const char* variable, const fs::path& fallbackBelowHome) {
    if (const char* value = std::getenv(variable); value && value[0] == '/') return value;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return fs::path(home) / fallbackBelowHome;
    const fs::path base = PrivateTempBase();
    return base.empty() ? fs::path() : base / fallbackBelowHome;
}

}  // namespace

fs::path ExecutablePath() {
    std::error_code ec;
    fs::path path = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : path;
}

fs::path ExecutableDir() {
    const fs::path exe = ExecutablePath();
    return exe.empty() ? fs::path(".") : exe.parent_path();
}

fs::path UserCacheDir() {
    return XdgDir("XDG_CACHE_HOME", ".cache");
}

fs::path UserDataDir() {
    return XdgDir("XDG_DATA_HOME", fs::path(".local") / "share");
}

fs::path AppTempDir() {
    const fs::path exe = ExecutablePath();
    const std::string name = exe.empty() ? std::string("quillmere") : exe.filename().string();
    return UserCacheDir() / ("nimbra_" + name);
}

bool EnsurePrivateDir(const fs::path& dir) {
    std::error_code ec;
    if (fs::is_directory(dir, ec)) return true;
    if (!dir.parent_path().empty() && dir.parent_path() != dir) EnsurePrivateDir(dir.parent_path());
    if (::mkdir(dir.c_str(), 0700) == 0) return true;
    return fs::is_directory(dir, ec);  // another process may have made it meanwhile
}

}  // namespace nimbra
