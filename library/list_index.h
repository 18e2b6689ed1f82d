// What the start-up needs of a folder of lists without reading them whole: each file's word
// count, kept in a small index beside them and trusted while the file's size and time of
// change are those it was counted at. A missing, damaged or stale entry is counted afresh.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace quillmere {

// In the lists' folder; not a ".txt" file, so never taken for a list.
inline constexpr const char* kListIndexName = ".lists-index.json";

struct ListStamp {
    std::uint64_t size = 0;
    std::int64_t changedNs = 0;  // the file's time of last change, in nanoseconds
    bool operator==(const ListStamp&) const = default;
};

class ListIndex {
  public:
    // Reads the index in `folder`; an unreadable one is an empty one.
    explicit ListIndex(std::filesystem::path folder);

    // The word count of `file` (a name in the folder) when the index holds it at `stamp`.
    const std::uint64_t* total(const std::string& file, const ListStamp& stamp) const;
    // Records what a scan found; the names not noted since the index was read are dropped.
    void note(const std::string& file, const ListStamp& stamp, std::uint64_t total);
    // Writes the index when it changed; false (nothing lost: it is rebuilt) when it cannot.
    bool save();

    static ListStamp stampOf(const std::filesystem::path& file);

  private:
    struct Entry {
        ListStamp stamp;
        std::uint64_t total = 0;
        bool operator==(const Entry&) const = default;
    };
    std::filesystem::path folder_;
    std::map<std::string, Entry> read_;
    std::map<std::string, Entry> noted_;
};

}  // namespace quillmere
