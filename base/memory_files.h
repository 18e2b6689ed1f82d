// Files the program carries in memory, by path ("/words/cet6.txt"): the word library reads
// them before it looks on disk. The web host's in-memory file system is one.
#pragma once

#include <string>
#include <vector>

namespace nimbra {

class MemoryFiles {
  public:
    virtual ~MemoryFiles() = default;
    // The bytes at `path`, or null; they stay valid as long as the files do.
    virtual const std::string* Bytes(const std::string& path) = 0;
    virtual std::vector<std::string> Paths() = 0;
};

}  // namespace nimbra
