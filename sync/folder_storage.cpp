/*
 * Keeps journals as plain files in one folder, and turns system errors into the StorageFault kinds
 * a caller can act on. Names are checked before they are joined to the folder's path. A journal is
 * written in full under a temporary name and only then put in place, so a reader never finds half
 * of one under its final name. The root folder must already exist, while the folders below it are
 * made at the first put.
 */
#include "sync/folder_storage.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/file_io.h"
#include "base/handle.h"

namespace quillmere {
namespace {

// A name is only ever one file in the folder: never a path.
void checkName(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        throw StorageError(StorageFault::Refused, "not a file name: " + name);
}

StorageError failure(const std::string& what) {
    // Read first, before the string work below can change errno. What is not listed, such as
    // EEXIST or ELOOP, counts as a Server fault.
    const int e = errno;
    const StorageFault fault = e == ENOSPC || e == EDQUOT                ? StorageFault::Full
                               : e == EACCES || e == EPERM || e == EROFS ? StorageFault::Forbidden
                               : e == ENOENT || e == ENOTDIR             ? StorageFault::Missing
                                                                         : StorageFault::Server;
    return StorageError(fault, what + ": " + std::strerror(e));
}

}  // namespace

FolderStorage::FolderStorage(std::filesystem::path folder)
    : root_(std::move(folder)), journals_(root_ / "Quillmere" / "journals") {}

std::vector<std::string> FolderStorage::list() {
    ++requests;
    std::vector<std::string> names;
    struct stat st {};
    if (::stat(root_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw StorageError(StorageFault::Missing, "no folder " + root_.string());
    DIR* dir = ::opendir(journals_.c_str());
    if (!dir) {
        // A root without a journals folder is one nothing was put in yet: an empty list, not a
        // fault.
        if (errno == ENOENT) return names;
        throw failure("cannot list " + journals_.string());
    }
    while (const dirent* e = ::readdir(dir)) {
        // Folders and links are left out, but a temporary file left by a broken put is listed like
        // any other.
        if (e->d_type == DT_REG) names.emplace_back(e->d_name);
    }
    ::closedir(dir);
    return names;
}

std::string FolderStorage::get(const std::string& name, std::size_t limit) {
    checkName(name);
    ++requests;
    const std::filesystem::path file = journals_ / name;
    // Never through a link: it could point at any file of the learner's.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) throw failure("cannot read " + name);
    std::string out;
    // One byte past the limit is asked for, to tell a full file from one too long: with a limit of
    // 100, reading 101 bytes means too large.
    const bool read = nimbra::ReadFdUpTo(fd, limit + 1, out);
    ::close(fd);
    if (!read) throw failure("cannot read " + name);
    if (out.size() > limit) throw StorageError(StorageFault::Server, name + " is too large");
    return out;
}

void FolderStorage::put(const std::string& name, const std::string& temporary,
                        std::string_view bytes) {
    checkName(name);
    checkName(temporary);
    ++requests;
    std::error_code ec;
    struct stat st {};
    // Checked before the folders are made, because create_directories would also make a missing
    // root, such as the mount point of a stick not plugged in.
    if (::stat(root_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw StorageError(StorageFault::Missing, "no folder " + root_.string());
    std::filesystem::create_directories(journals_, ec);
    if (ec) {
        // failure() reads errno, so the error code is handed over there.
        errno = ec.value();
        throw failure("cannot make " + journals_.string());
    }
    const std::filesystem::path tmp = journals_ / temporary;
    if (!nimbra::WriteNewFile(tmp, bytes)) throw failure("cannot write " + temporary);
    bytesSent += static_cast<std::int64_t>(bytes.size());
    // A hard link puts it in place only where nothing is: an existing journal is never replaced.
    const std::filesystem::path target = journals_ / name;
    int placed = ::link(tmp.c_str(), target.c_str());
    // A file system without hard links (a FAT stick): only this installation writes its
    // journals' names, so a name not there now stays free for the rename.
    if (placed != 0 && (errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS)) {
        struct stat there {};
        // Set beforehand for the case where lstat finds the name taken and rename is not tried.
        // lstat also counts a dangling link as taken.
        errno = EEXIST;
        placed = ::lstat(target.c_str(), &there) == 0 ? -1 : ::rename(tmp.c_str(), target.c_str());
        if (placed == 0) return;
    }
    if (placed != 0) {
        // Built before the unlink, which could overwrite errno.
        const StorageError e = failure("cannot place " + name);
        ::unlink(tmp.c_str());
        throw e;
    }
    ::unlink(tmp.c_str());
}

void FolderStorage::remove(const std::string& name) {
    checkName(name);
    ++requests;
    // A file already gone counts as removed, so a removal can be repeated.
    if (::unlink((journals_ / name).c_str()) != 0 && errno != ENOENT)
        throw failure("cannot remove " + name);
}

}  // namespace quillmere
