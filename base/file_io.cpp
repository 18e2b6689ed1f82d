#include "base/file_io.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <functional>
#include <limits>

#include "base/app_paths.h"

#include "base/handle.h"

namespace nimbra {
namespace {

// Open for reading only when it is a regular file; invalid otherwise.
UniqueFd OpenRegularFile(const std::filesystem::path& file) {
    // Non-blocking, so that a FIFO in a file's place cannot stall the caller.
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (fd && (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))) return UniqueFd();
    return fd;
}

}  // namespace

bool ReadFileBytes(const std::filesystem::path& file, std::string& out) {
    const UniqueFd fd = OpenRegularFile(file);
    return fd && ReadFd(fd.get(), out);
}

bool ReadFileHead(const std::filesystem::path& file, std::size_t maxBytes, std::string& out) {
    const UniqueFd fd = OpenRegularFile(file);
    return fd && ReadFdUpTo(fd.get(), maxBytes, out);
}

bool ReadFd(int fd, std::string& out) {
    return ReadFdUpTo(fd, std::numeric_limits<std::size_t>::max(), out);
}

// Reads from the current position to the end, or until `limit` bytes are in `out`.
bool ReadFdUpTo(int fd, std::size_t limit, std::string& out) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    out.clear();
    // The size is a hint only: the file may grow or shrink while it is read.
    out.resize(std::min(st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0, limit));
    std::size_t used = 0;
    while (used < limit) {
        char overflow[4096];
        const bool intoOut = used < out.size();
        char* dest = intoOut ? out.data() + used : overflow;
        const std::size_t room =
            std::min(intoOut ? out.size() - used : sizeof overflow, limit - used);
        const ssize_t n = ::read(fd, dest, room);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) break;
        if (!intoOut) {
            out.resize(used);
            out.append(overflow, static_cast<std::size_t>(n));
            out.resize(std::min(out.size() + out.size() / 2, limit));  // room for more growth
        }
        used += static_cast<std::size_t>(n);
    }
    out.resize(used);
    return true;
}

bool StaysInsideFolder(std::string_view path) {
    if (path.empty() || path.front() == '/') return false;
    while (!path.empty()) {
        const auto slash = path.find('/');
        if (path.substr(0, slash) == "..") return false;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return true;
}

namespace {

bool Exists(const std::filesystem::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// The numbers to try: 0 to 999 in turn, then a few far apart, so that a name used a thousand
// times still finds a free one.
int NumberToTry(int attempt) {
    if (attempt < 1000) return attempt;
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    return 1000 + static_cast<int>((now / 1000 + attempt * 7919) % 1'000'000'000);
}
constexpr int kAttempts = 1010;

// "name.ext", then "name (2).ext", "name (3).ext", ... in `folder`.
std::filesystem::path NumberedInFolder(const std::filesystem::path& folder,
                                       const std::filesystem::path& file, int n) {
    return folder /
           (file.stem().string() + (n == 0 ? std::string() : " (" + std::to_string(n + 1) + ")") +
            file.extension().string());
}

// Renames `file` to the first free name of nameFor(0), nameFor(1), ...
bool MoveNumbered(const std::filesystem::path& file,
                  const std::function<std::filesystem::path(int)>& nameFor,
                  std::filesystem::path* movedTo) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const std::filesystem::path target = nameFor(NumberToTry(attempt));
        if (movedTo) *movedTo = target;
        // Never over an earlier copy, even one that appears meanwhile.
        if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
            return true;
        }
        if (errno == EINVAL) {  // a file system without the flag: check first instead
            if (Exists(target)) continue;
            if (errno != ENOENT) return false;
            if (::rename(file.c_str(), target.c_str()) == 0) return true;
        }
        // Nothing to move is done; a missing folder to move into is a failure.
        if (errno == ENOENT) {
            if (!Exists(file)) return true;
            errno = ENOENT;
            return false;
        }
        if (errno != EEXIST) return false;
    }
    errno = EEXIST;
    return false;
}

}  // namespace

bool MoveAsideNumbered(const std::filesystem::path& file, const std::string& suffix,
                       std::filesystem::path* movedTo) {
    return MoveNumbered(
        file,
        [&](int n) {
            return std::filesystem::path(file.string() + suffix +
                                         (n == 0 ? std::string() : "." + std::to_string(n)));
        },
        movedTo);
}

bool MoveIntoFolderNumbered(const std::filesystem::path& file, const std::filesystem::path& folder,
                            std::filesystem::path* movedTo) {
    EnsurePrivateDir(folder);
    return MoveNumbered(
        file, [&](int n) { return NumberedInFolder(folder, file, n); }, movedTo);
}

bool KeepCopyInFolderNumbered(const std::filesystem::path& file,
                              const std::filesystem::path& folder) {
    if (!Exists(file)) return true;  // nothing to keep
    EnsurePrivateDir(folder);
    std::string bytes;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const std::filesystem::path target = NumberedInFolder(folder, file, NumberToTry(attempt));
        if (::link(file.c_str(), target.c_str()) == 0) return true;
        if (errno == EEXIST) continue;
        if (errno == ENOENT && !Exists(file)) return true;  // nothing to keep
        if (errno != EPERM && errno != EXDEV && errno != ENOTSUP && errno != EMLINK) return false;
        // No hard links here: the bytes, under a name nobody has.
        if (Exists(target)) continue;
        if (bytes.empty() && !ReadFileBytes(file, bytes)) return false;
        return WriteNewFile(target, bytes);
    }
    errno = EEXIST;
    return false;
}

bool WriteNewFile(const std::filesystem::path& file, std::string_view bytes) {
    // A stale file (or a link planted in its place) is removed, never followed.
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) return false;
    UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd) return false;
    if (!WriteAll(fd.get(), bytes.data(), bytes.size()) || ::fdatasync(fd.get()) != 0 ||
        !CloseChecked(fd)) {
        const int saved = errno;
        ::unlink(file.c_str());  // a partial file is of no use to anyone
        errno = saved;
        return false;
    }
    return true;
}

namespace {

bool replaceFile(const std::filesystem::path& file, std::string_view bytes,
                 const std::filesystem::path* journal, bool flush = true) {
    // A name of our own, made exclusively: a "<file>.tmp" of the learner's is never touched.
    std::string pattern = file.string() + std::string(kUnfinishedMark) + "XXXXXX";
    UniqueFd fd(::mkostemp(pattern.data(), O_CLOEXEC));
    if (!fd) return false;
    const std::filesystem::path temp(pattern);
    if (journal) {
        // One append per name: a line is whole or absent whatever stops the program.
        UniqueFd log(
            ::open(journal->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
        const std::string line = UnfinishedCopyRecord(temp);
        if (!log || line.empty() || !WriteAll(log.get(), line.data(), line.size())) {
            const int saved = errno;
            ::unlink(temp.c_str());
            errno = saved;
            return false;
        }
    }
    if (::fchmod(fd.get(), 0600) != 0 || !WriteAll(fd.get(), bytes.data(), bytes.size()) ||
        (flush && ::fdatasync(fd.get()) != 0) || !CloseChecked(fd)) {
        const int saved = errno;
        ::unlink(temp.c_str());
        errno = saved;
        return false;
    }
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        const int saved = errno;
        ::unlink(temp.c_str());
        errno = saved;
        return false;
    }
    return true;
}

}  // namespace

bool ReplaceFileAtomically(const std::filesystem::path& file, std::string_view bytes) {
    return replaceFile(file, bytes, nullptr);
}

bool ReplaceFileUnflushed(const std::filesystem::path& file, std::string_view bytes) {
    return replaceFile(file, bytes, nullptr, false);
}

bool FlushFileSystemOf(const std::filesystem::path& folder) {
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd && ::syncfs(fd.get()) == 0;
}

bool ReplaceFileAtomically(const std::filesystem::path& file, std::string_view bytes,
                           const std::filesystem::path& journal) {
    return replaceFile(file, bytes, &journal);
}

std::string UnfinishedCopyRecord(const std::filesystem::path& copy) {
    struct stat st {};
    if (::lstat(copy.c_str(), &st) != 0) return "";
    return copy.string() + '\t' + std::to_string(st.st_dev) + '\t' + std::to_string(st.st_ino) +
           '\n';
}

namespace {

// A name mkostemp made of the copy's: the file's name, the mark, six letters or digits.
bool hasCopyShape(std::string_view name) {
    const auto mark = name.rfind(kUnfinishedMark);
    if (mark == std::string_view::npos || name.size() != mark + kUnfinishedMark.size() + 6)
        return false;
    for (const char c : name.substr(mark + kUnfinishedMark.size())) {
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

}  // namespace

void RemoveUnfinishedCopies(const std::filesystem::path& journal) {
    std::string text;
    if (!ReadFileBytes(journal, text)) return;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        // name TAB device TAB inode: a line of another shape (or of a version that kept no
        // inode) names nothing this program can prove it wrote, and is left alone.
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        const std::string name = line.substr(0, tab);
        if (!hasCopyShape(name)) continue;
        struct stat st {};
        if (::lstat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (line + '\n' != UnfinishedCopyRecord(name)) continue;  // not the file written then
        ::unlink(name.c_str());
    }
    ::unlink(journal.c_str());
}

}  // namespace nimbra
