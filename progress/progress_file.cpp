#include "progress/progress_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <system_error>

#include "host/app_paths.h"
#include "host/file_io.h"
#include "host/json_read.h"
#include "host/unique_fd.h"

namespace quillmere {
namespace fs = std::filesystem;

namespace {

fs::path withSuffix(const fs::path& path, const char* suffix) {
    fs::path result = path;
    result += suffix;
    return result;
}

// True when something is at `path`; false when nothing is; nullopt when we cannot tell.
std::optional<bool> pathExists(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) return true;
    if (errno == ENOENT) return false;
    return std::nullopt;
}

bool syncFolderOf(const fs::path& path) {
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    nimbra::UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd && ::fsync(fd.get()) == 0;
}

bool copyFileDurably(const fs::path& from, const fs::path& to) {
    std::string bytes;
    if (!nimbra::ReadFileBytes(from, bytes)) return false;
    nimbra::UniqueFd fd(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    return fd && nimbra::WriteAll(fd.get(), bytes.data(), bytes.size()) && ::fsync(fd.get()) == 0 &&
           fd.close();
}

// words.json.bak becomes the file now at `path`, replaced in one rename. A hard link shares
// the old file instead of copying megabytes: nothing ever writes into it, the next save
// replaces words.json by rename. Where links are not supported, the bytes are copied.
bool keepBackup(const fs::path& path, const fs::path& backup) {
    const fs::path staged = withSuffix(backup, ".new");
    if (::unlink(staged.c_str()) != 0 && errno != ENOENT) return false;
    if (::link(path.c_str(), staged.c_str()) != 0 && !copyFileDurably(path, staged)) return false;
    return ::rename(staged.c_str(), backup.c_str()) == 0;
}

bool moveAside(const fs::path& file) {
    const fs::path target = withSuffix(file, ".damaged");
    return ::rename(file.c_str(), target.c_str()) == 0 || errno == ENOENT;
}

}  // namespace

fs::path progressFilePath() {
    return nimbra::UserDataDir() / "Quillmere" / "words.json";
}

bool writeFileAtomically(const fs::path& path, std::string_view text) {
    const fs::path temp = withSuffix(path, ".tmp");
    const fs::path backup = withSuffix(path, ".bak");
    {
        nimbra::UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        if (!fd) return false;
        if (!nimbra::WriteAll(fd.get(), text.data(), text.size())) return false;
        // On stable storage before it can replace the only good copy.
        if (::fdatasync(fd.get()) != 0 || !fd.close()) return false;
    }
    const auto present = pathExists(path);
    if (!present) return false;
    if (*present && !keepBackup(path, backup)) return false;
    if (::rename(temp.c_str(), path.c_str()) != 0) return false;
    // The rename itself is durable only once the folder is.
    return syncFolderOf(path);
}

ProgressFile::ReadResult ProgressFile::readInto(const fs::path& file) {
    const auto present = pathExists(file);
    if (!present || !*present) return ReadResult::Absent;
    std::string text;
    if (!nimbra::ReadFileBytes(file, text)) return ReadResult::Damaged;
    try {
        // One value from the start of the file; what follows it is not examined.
        store_.fromJson(nimbra::ParseJson(text, false));
        return ReadResult::Loaded;
    } catch (const nlohmann::json::exception&) {
        return ReadResult::Damaged;
    }
}

bool ProgressFile::load() {
    const fs::path path = path_();
    if (path.has_parent_path()) nimbra::EnsurePrivateDir(path.parent_path());
    const ReadResult main = readInto(path);
    mainDamaged_ = main == ReadResult::Damaged;
    backupDamaged_ = false;
    if (main == ReadResult::Loaded) return true;
    const ReadResult backup = readInto(withSuffix(path, ".bak"));
    backupDamaged_ = backup == ReadResult::Damaged;
    return backup == ReadResult::Loaded;
}

bool ProgressFile::setDamagedFilesAside(const fs::path& path) {
    if (mainDamaged_) {
        if (!moveAside(path)) return false;
        mainDamaged_ = false;
    }
    if (backupDamaged_) {
        if (!moveAside(withSuffix(path, ".bak"))) return false;
        backupDamaged_ = false;
    }
    return true;
}

bool ProgressFile::save() {
    const std::string text = serializeProgress(store_, clock_());  // may throw: nothing touched
    const fs::path path = path_();
    if (!setDamagedFilesAside(path)) return false;
    if (!writeFileAtomically(path, text)) return false;
    store_.lastSavedAt = saturateToInt32(clock_());
    return true;
}

void ProgressFile::saveAndNotify(const std::function<void()>& action) {
    if (save() && action) action();
}

}  // namespace quillmere
