#include "base/zip_io.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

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

bool WriteZip(const std::filesystem::path& file,
              const std::vector<std::pair<std::string, std::string>>& members, std::string& error) {
    // libzip builds the archive in a new file of its own beside the target and renames it
    // over the target only when complete: no name of the learner's is ever touched.
    int code = 0;
    zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) {
        zip_error_t e;
        zip_error_init_with_code(&e, code);
        error = zip_error_strerror(&e);
        zip_error_fini(&e);
        return false;
    }
    for (const auto& [name, bytes] : members) {
        zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        if (!source || zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
            if (source) zip_source_free(source);
            error = zip_strerror(archive);
            zip_discard(archive);
            return false;
        }
    }
    if (zip_close(archive) != 0) {
        error = zip_strerror(archive);
        zip_discard(archive);
        return false;
    }
    return true;
}

}  // namespace nimbra
