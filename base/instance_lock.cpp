#include "base/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace nimbra {

namespace {

// FNV-1a: the same name for the same folder in every run and every build.
std::string PathKey(const std::string& path) {
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : path) {
        h ^= c;
        h *= 1099511628211ull;
    }
    // Sixteen hex digits and the terminating NUL.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

}  // namespace

InstanceLock::InstanceLock(const std::filesystem::path& file,
                           const std::filesystem::path& fallbackDir) {
    if (take(file) || state_ == State::HeldElsewhere || fallbackDir.empty()) return;
    std::error_code ec;
    // Made absolute so that the key does not depend on the working directory.
    const std::filesystem::path absolute = std::filesystem::absolute(file, ec);
    // Saved because the second attempt may overwrite error_.
    const std::string why = error_;
    take(fallbackDir / (file.stem().string() + "-" + PathKey((ec ? file : absolute).string()) +
                        file.extension().string()));
    error_ = why + (state_ == State::Unavailable ? "; the stand-in too: " + error_ : "");
}

bool InstanceLock::take(const std::filesystem::path& file) {
    file_ = file;
    fd_.reset(::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd_) {
        error_ = std::strerror(errno);
        state_ = State::Unavailable;
        return false;
    }
    if (::flock(fd_.get(), LOCK_EX | LOCK_NB) == 0) {
        state_ = State::Held;
        return true;
    }
    state_ = errno == EWOULDBLOCK ? State::HeldElsewhere : State::Unavailable;
    if (state_ == State::Unavailable) error_ = std::strerror(errno);
    return false;
}

}  // namespace nimbra
