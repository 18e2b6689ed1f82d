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

    // Creates the lock file (0600, never through a link) and tries to take it.
    explicit InstanceLock(const std::filesystem::path& file);

    State state() const { return state_; }
    // Why the lock is unavailable (a read-only folder, say), for the boot log.
    const std::string& error() const { return error_; }

  private:
    UniqueFd fd_;
    State state_ = State::Unavailable;
    std::string error_;
};

}  // namespace nimbra
