// One owner for every kind of handle (file descriptors, GLib objects, zip archives), and a
// write that finishes or says it did not.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <utility>

namespace nimbra {

// Owns a handle of type T and gives it to Release once. Not copyable; moving passes ownership.
template <typename T, auto Release, T Invalid = T{}>
class Handle {
  public:
    Handle() = default;
    explicit Handle(T adopted) : value_(adopted) {}
    Handle(Handle&& other) noexcept : value_(std::exchange(other.value_, Invalid)) {}
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) reset(std::exchange(other.value_, Invalid));
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { reset(); }

    T get() const { return value_; }
    explicit operator bool() const { return value_ != Invalid; }
    // Gives up ownership without releasing.
    T release() { return std::exchange(value_, Invalid); }
    void reset(T adopted = Invalid) {
        if (value_ != Invalid) Release(value_);
        value_ = adopted;
    }

  private:
    T value_ = Invalid;
};

inline void CloseFd(int fd) {
    ::close(fd);  // the result is only wanted where data was written: see CloseChecked
}

using UniqueFd = Handle<int, CloseFd, -1>;

// Closes now and reports whether the close succeeded (a failed close can lose written data).
inline bool CloseChecked(UniqueFd& fd) {
    return !fd || ::close(fd.release()) == 0;
}

// Writes every byte, retrying short writes and interruptions.
inline bool WriteAll(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace nimbra
