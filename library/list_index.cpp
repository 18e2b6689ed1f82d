#include "library/list_index.h"

#include <sys/stat.h>

#include <limits>
#include <utility>

#include "base/file_io.h"
#include "base/json_read.h"

namespace quillmere {
namespace {

// Far beyond any learner's index (3,000 lists take about 300 KB); a bigger file is not ours.
constexpr std::uintmax_t kMaxIndexBytes = 16 * 1024 * 1024;
// More words than any list can hold: a count above it is not ours.
constexpr std::int64_t kMaxListedWords = 100'000'000;

}  // namespace

ListIndex::ListIndex(std::filesystem::path folder) : folder_(std::move(folder)) {
    const std::filesystem::path file = folder_ / kListIndexName;
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    std::string text;
    if (ec || size > kMaxIndexBytes || !nimbra::ReadFileBytes(file, text)) return;
    try {
        const nlohmann::json index = nimbra::ParseJson(text);
        constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
        for (const auto& [name, e] : index.at("lists").items()) {
            // An entry out of range is not believed: that list is counted again.
            const auto size = nimbra::ReadWholeNumber(e.at("size"), 0, kMax);
            const auto changed = nimbra::ReadWholeNumber(
                e.at("changedNs"), std::numeric_limits<std::int64_t>::min(), kMax);
            const auto total = nimbra::ReadWholeNumber(e.at("total"), 0, kMaxListedWords);
            if (!size || !changed || !total) continue;
            Entry entry;
            entry.stamp.size = static_cast<std::uint64_t>(*size);
            entry.stamp.changedNs = *changed;
            entry.total = static_cast<std::uint64_t>(*total);
            read_[name] = entry;
        }
    } catch (const std::exception&) {
        read_.clear();  // damaged or not ours: every list is counted again and the index rewritten
    }
}

ListStamp ListIndex::stampOf(const std::filesystem::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return {};
    return {static_cast<std::uint64_t>(st.st_size),
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

const std::uint64_t* ListIndex::total(const std::string& file, const ListStamp& stamp) const {
    const auto it = read_.find(file);
    // Points into read_, so it must not be kept past a save that replaces that map.
    return it != read_.end() && it->second.stamp == stamp ? &it->second.total : nullptr;
}

void ListIndex::note(const std::string& file, const ListStamp& stamp, std::uint64_t total) {
    noted_[file] = Entry{stamp, total};
}

bool ListIndex::save() {
    if (noted_ == read_) return true;
    nlohmann::json lists = nlohmann::json::object();
    for (const auto& [name, e] : noted_) {
        lists[name] = {
            {"size", e.stamp.size}, {"changedNs", e.stamp.changedNs}, {"total", e.total}};
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(folder_, ec)) return false;
    const bool saved = nimbra::ReplaceFileAtomically(
        folder_ / kListIndexName, nlohmann::json{{"lists", std::move(lists)}}.dump());
    // Updated only on success: after a failed write the maps still differ, and the next save tries
    // again.
    if (saved) read_ = noted_;
    return saved;
}

}  // namespace quillmere
