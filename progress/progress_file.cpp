#include "progress/progress_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>

#include "base/app_paths.h"
#include "base/boot_log.h"
#include "base/file_io.h"
#include "base/handle.h"
#include "progress/progress_store.h"

namespace quillmere {
namespace fs = std::filesystem;

namespace {

fs::path withSuffix(const fs::path& path, const std::string& suffix) {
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

bool fail(std::string* error, const std::string& what) {
    if (error) *error = what + ": " + std::strerror(errno);
    return false;
}

bool syncFolderOf(const fs::path& path) {
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    nimbra::UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd && ::fsync(fd.get()) == 0;
}

bool copyFileDurably(const fs::path& from, const fs::path& to) {
    std::string bytes;
    if (!nimbra::ReadFileBytes(from, bytes)) return false;
    nimbra::UniqueFd fd(
        ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    return fd && nimbra::WriteAll(fd.get(), bytes.data(), bytes.size()) && ::fsync(fd.get()) == 0 &&
           nimbra::CloseChecked(fd);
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

// Opens a progress file for reading only when it is a regular file of a sane size: a FIFO
// would block the start for ever, a link to a device would read without end.
nimbra::UniqueFd openRegular(const fs::path& file, std::string& why) {
    nimbra::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW));
    if (!fd) {
        why = std::strerror(errno);
        return fd;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "not a regular file";
        return {};
    }
    if (static_cast<std::uintmax_t>(st.st_size) > kMaxProgressFileBytes) {
        why = "larger than " + std::to_string(kMaxProgressFileBytes >> 20) + " MB";
        return {};
    }
    return fd;
}

}  // namespace

fs::path progressFilePath() {
    return nimbra::UserDataDir() / "Quillmere" / "words.json";
}

bool writeFileAtomically(const fs::path& path, std::string_view text, std::string* error) {
    const fs::path temp = withSuffix(path, ".tmp");
    const fs::path backup = withSuffix(path, ".bak");
    // On stable storage before it can replace the only good copy.
    if (!nimbra::WriteNewFile(temp, text)) return fail(error, "words.json.tmp");
    const auto present = pathExists(path);
    if (!present) return fail(error, "words.json");
    if (*present && !keepBackup(path, backup)) return fail(error, "words.json.bak");
    if (::rename(temp.c_str(), path.c_str()) != 0) return fail(error, "rename");
    // The new file is in place; only its durability across a power cut is in doubt.
    if (!syncFolderOf(path)) {
        nimbra::WriteBootLog("progress: folder flush failed after save: " +
                             std::string(std::strerror(errno)));
    }
    return true;
}

void ProgressFile::setLinksAside() {
    const fs::path path = path_();
    for (const fs::path& file : {path, withSuffix(path, ".bak")}) {
        struct stat st {};
        if (::lstat(file.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) continue;
        std::error_code ec;
        const fs::path to = fs::read_symlink(file, ec);
        fs::path aside;
        if (!nimbra::MoveAsideNumbered(file, ".link", &aside)) {
            nimbra::WriteBootLog("progress: " + file.string() + " is a link and cannot be moved");
            continue;
        }
        nimbra::WriteBootLog("progress: " + file.string() + " was a link to " + to.string() +
                             "; kept aside as " + aside.filename().string());
        if (file == path) {
            notice_ = "words.json 原是指向 " + to.string() + " 的链接，已改名为 " +
                      aside.filename().string() +
                      "（它指向的文件没有改动）；进度改存在这里新的 words.json 里。"
                      "要接着用那份进度，请把它复制到这里";
        }
    }
}

ProgressFile::ReadResult ProgressFile::readInto(const fs::path& file) {
    const auto present = pathExists(file);
    if (!present || !*present) return ReadResult::Absent;
    std::string why;
    nimbra::UniqueFd fd = openRegular(file, why);
    std::string text;
    if (!fd || !nimbra::ReadFd(fd.get(), text)) {
        nimbra::WriteBootLog("progress: cannot read " + file.string() + ": " + why);
        return ReadResult::Damaged;
    }
    try {
        // One value from the start of the file; what follows it is not examined.
        readProgressText(text, store_);
        return ReadResult::Loaded;
    } catch (const NewerProgressFile& e) {
        nimbra::WriteBootLog("progress: " + file.string() + " is " + e.what() + "; left as it is");
        newerVersion_ = e.version;
        return ReadResult::Newer;
    } catch (const std::exception& e) {
        nimbra::WriteBootLog("progress: " + file.string() + " is damaged: " + e.what());
        return ReadResult::Damaged;
    }
}

bool ProgressFile::load() {
    const fs::path path = path_();
    if (path.has_parent_path()) nimbra::EnsurePrivateDir(path.parent_path());
    setLinksAside();
    const fs::path file = path;
    // A backup a save was staging when the program stopped: only ever a copy of the file.
    const fs::path staged = withSuffix(withSuffix(file, ".bak"), ".new");
    struct stat st {};
    if (::lstat(staged.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(staged.c_str());
    const ReadResult main = readInto(file);
    mainDamaged_ = main == ReadResult::Damaged;
    backupDamaged_ = false;
    if (main == ReadResult::Loaded) return true;
    // The backup of a newer file is of that version too, or older than what the learner has.
    if (main == ReadResult::Newer) return false;
    const ReadResult backup = readInto(withSuffix(file, ".bak"));
    backupDamaged_ = backup == ReadResult::Damaged;
    return backup == ReadResult::Loaded;
}

bool ProgressFile::setDamagedFilesAside() {
    const fs::path file = path_();
    if (mainDamaged_) {
        if (!nimbra::MoveAsideNumbered(file)) return false;
        nimbra::WriteBootLog("progress: damaged " + file.string() + " kept aside");
        mainDamaged_ = false;
    }
    if (backupDamaged_) {
        if (!nimbra::MoveAsideNumbered(withSuffix(file, ".bak"))) return false;
        backupDamaged_ = false;
    }
    return true;
}

bool ProgressFile::save() {
    if (newerVersion_ != 0) {
        lastError_ = "words.json 由较新版本的 Quillmere 写成（格式 " +
                     std::to_string(newerVersion_) +
                     "），本版本不会覆盖它，进度不能保存：请更新 Quillmere";
        return false;
    }
    const std::string text = serializeProgress(store_, clock_());  // may throw: nothing touched
    if (!setDamagedFilesAside()) {
        lastError_ = std::string("cannot keep the damaged file aside: ") + std::strerror(errno);
        return false;
    }
    if (!writeFileAtomically(path_(), text, &lastError_)) return false;
    lastError_.clear();
    store_.lastSavedAt = saturateToInt32(clock_());
    return true;
}

}  // namespace quillmere
