// Zip archives in memory and on disk, through libzip.
#pragma once

#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/handle.h"

namespace nimbra {

inline void DiscardZip(zip_t* archive) {
    zip_discard(archive);
}  // read-only: nothing to write
using ZipPtr = Handle<zip_t*, DiscardZip, nullptr>;

// An archive over `bytes`, which must outlive it; null when they are no zip archive.
ZipPtr OpenZipFromMemory(std::string_view bytes);
// The archive at `file`, read from disk as its members are asked for (a large one is never
// read whole); null when it is no zip archive.
ZipPtr OpenZipFile(const std::filesystem::path& file);

// Inflating further than this many times the compressed size is taken for a zip bomb, for
// members of more than kMinZipLimit bytes.
inline constexpr std::uint64_t kMaxZipRatio = 200;
inline constexpr std::uint64_t kMinZipLimit = 1u << 20;

// The member's bytes; false when it cannot be read, or holds more than `maxBytes` (or more than
// kMaxZipRatio times its compressed size), counted as inflated, whatever the archive claims.
bool ReadZipMember(zip_t* archive, zip_uint64_t index, std::string& out,
                   std::uint64_t maxBytes = UINT64_MAX);
// The named member's bytes: nothing when it is missing, unreadable or over `maxBytes`.
std::optional<std::string> ReadZipMember(zip_t* archive, const char* name, std::uint64_t maxBytes);

// An archive of the named members, made in memory; nothing with the reason in `error`.
std::optional<std::string> ZipBytes(const std::vector<std::pair<std::string, std::string>>& members,
                                    std::string& error);
// Writes a new archive of the named members to `file` (replacing what is there, in one
// rename); false with the reason in `error` on failure, leaving the file as it was.
bool WriteZip(const std::filesystem::path& file,
              const std::vector<std::pair<std::string, std::string>>& members, std::string& error);

}  // namespace nimbra
