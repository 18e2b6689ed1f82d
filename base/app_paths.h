// Where the program lives and keeps its per-user files.
#pragma once

#include <filesystem>

namespace nimbra {

// The running executable, from /proc/self/exe; empty when it cannot be read.
std::filesystem::path ExecutablePath();
// Its folder; "." when the path is unknown.
std::filesystem::path ExecutableDir();

// $XDG_CACHE_HOME, else ~/.cache: a per-user folder, never a shared world-writable one.
std::filesystem::path UserCacheDir();
// $XDG_DATA_HOME, else ~/.local/share.
std::filesystem::path UserDataDir();

// The program's temporary folder: the cache folder, then "nimbra_" and the executable's name.
// It holds the boot log, the unpacked word lists and the web view's data. Not created here.
std::filesystem::path AppTempDir();

// Creates the folder and its parents, private to the user where it is new. True if it exists.
bool EnsurePrivateDir(const std::filesystem::path& dir);

}  // namespace nimbra
