// Files the program carries in memory, by path ("/words/cet6.txt"): the word library reads
// them before it looks on disk. The web host's in-memory file system is one.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nimbra {

class MemoryFiles {
  public:
    virtual ~MemoryFiles() = default;
    // The bytes at `path`, or nothing; they stay valid as long as the files do.
    virtual std::optional<std::string_view> Bytes(const std::string& path) = 0;
    virtual std::vector<std::string> Paths() = 0;
};

}  // namespace nimbra
