#include "base/zip_io.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/file_io.h"

namespace nimbra {
namespace {

void CloseZipFile(zip_file_t* file) {
    zip_fclose(file);
}
using ZipFilePtr = Handle<zip_file_t*, CloseZipFile, nullptr>;

}  // namespace

ZipPtr OpenZipFromMemory(std::string_view bytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        return ZipPtr();
    }
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!archive) zip_source_free(source);  // not taken over when the open fails
    zip_error_fini(&error);
    return ZipPtr(archive);
}

ZipPtr OpenZipFile(const std::filesystem::path& file) {
    int error = 0;
    return ZipPtr(zip_open(file.c_str(), ZIP_RDONLY, &error));
}

bool ReadZipMember(zip_t* archive, zip_uint64_t index, std::string& out, std::uint64_t maxBytes) {
    // A member may inflate to no more than kMaxZipRatio times its compressed size: a few
    // kilobytes that claim a gigabyte are refused before the gigabyte is made.
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_COMP_SIZE))
        return false;
    if ((st.valid & ZIP_STAT_SIZE) && st.size > maxBytes) return false;
    const std::uint64_t ratioLimit =
        std::max<std::uint64_t>(kMinZipLimit, st.comp_size * kMaxZipRatio);
    maxBytes = std::min(maxBytes, ratioLimit);
    ZipFilePtr file(zip_fopen_index(archive, index, 0));
    if (!file) return false;
    out.clear();
    char chunk[1 << 16];
    for (;;) {
        const zip_int64_t n = zip_fread(file.get(), chunk, sizeof chunk);
        if (n < 0) return false;
        if (n == 0) return true;
        // Counted as read, not as the archive claims: a member can lie about its size.
        if (out.size() + static_cast<std::uint64_t>(n) > maxBytes) return false;
        out.append(chunk, static_cast<std::size_t>(n));
    }
}

std::optional<std::string> ReadZipMember(zip_t* archive, const char* name, std::uint64_t maxBytes) {
    const zip_int64_t index = zip_name_locate(archive, name, ZIP_FL_ENC_RAW);
    std::string out;
    if (index < 0 || !ReadZipMember(archive, static_cast<zip_uint64_t>(index), out, maxBytes))
        return std::nullopt;
    return out;
}

std::optional<std::string> ZipBytes(const std::vector<std::pair<std::string, std::string>>& members,
                                    std::string& error) {
    // Built in memory: libzip's own way writes a file of its own beside the target, which a
    // stop would leave in the learner's folder.
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &ze);
    zip_t* archive = buffer ? zip_open_from_source(buffer, ZIP_TRUNCATE, &ze) : nullptr;
    if (!archive) {
        error = zip_error_strerror(&ze);
        zip_error_fini(&ze);
        if (buffer) zip_source_free(buffer);
        return std::nullopt;
    }
    zip_error_fini(&ze);
    zip_source_keep(buffer);  // its bytes are read back after the archive is closed
    const auto fail = [&](const char* why) {
        error = why;
        zip_discard(archive);
        zip_source_free(buffer);
        return std::nullopt;
    };
    for (const auto& [name, bytes] : members) {
        zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        if (!source || zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
            if (source) zip_source_free(source);
            return fail(zip_strerror(archive));
        }
    }
    if (zip_close(archive) != 0) return fail(zip_strerror(archive));
    std::string out;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_stat(buffer, &st) == 0 && (st.valid & ZIP_STAT_SIZE) &&
        zip_source_open(buffer) == 0) {
        out.resize(st.size);
        const zip_int64_t read = zip_source_read(buffer, out.data(), st.size);
        zip_source_close(buffer);
        if (read != static_cast<zip_int64_t>(st.size)) out.clear();
    }
    zip_source_free(buffer);
    if (out.empty()) {
        error = "cannot read the archive back";
        return std::nullopt;
    }
    return out;
}

bool WriteZip(const std::filesystem::path& file,
              const std::vector<std::pair<std::string, std::string>>& members, std::string& error) {
    const auto bytes = ZipBytes(members, error);
    if (!bytes) return false;
    if (ReplaceFileAtomically(file, *bytes)) return true;
    error = std::strerror(errno);
    return false;
}

}  // namespace nimbra
