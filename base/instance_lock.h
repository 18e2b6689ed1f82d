// One running copy per data folder: an exclusive flock on a lock file, held for the process's
// life and released by the kernel however the process ends.
#pragma once

#include <filesystem>
#include <string>

#include "base/handle.h"

namespace nimbra {

class InstanceLock {
  public:
    enum class State { Held, HeldElsewhere, Unavailable };

    // Creates the lock file (0600, never through a link) and tries to take it. When the file
    // cannot be opened at all (a folder in its place, a read-only folder), a lock file in
    // `fallbackDir` named for the file's full path stands in for it, so that two copies still
    // cannot run on one folder; an empty `fallbackDir` leaves the lock unavailable.
    explicit InstanceLock(const std::filesystem::path& file,
                          const std::filesystem::path& fallbackDir = {});

    State state() const { return state_; }
    // Why the lock file could not be used (a read-only folder, say), for the boot log; also
    // set when the fallback holds the lock.
    const std::string& error() const { return error_; }
    // The file that holds the lock: the one asked for, or the one standing in for it.
    const std::filesystem::path& file() const { return file_; }

  private:
    bool take(const std::filesystem::path& file);

    std::filesystem::path file_;
    UniqueFd fd_;
    State state_ = State::Unavailable;
    std::string error_;
};

}  // namespace nimbra
