// Build tool: packs word lists into one ZIP archive, deflated, with UTF-8 member names.
// Usage: pack_words <archive.zip> <list.txt>...
// Member names are the lists' file names; times are fixed so that equal inputs give equal bytes.

#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "base/handle.h"

namespace {

constexpr time_t kFixedTime = 946684800;  // 2000-01-01, any fixed date after 1980 will do

void discardZip(zip_t* archive) {
    zip_discard(archive);
}
using ZipPtr = nimbra::Handle<zip_t*, discardZip, nullptr>;

int Fail(const std::string& what, zip_t* archive) {
    std::fprintf(stderr, "pack_words: %s: %s\n", what.c_str(),
                 archive ? zip_strerror(archive) : "cannot open the archive");
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: pack_words <archive.zip> <list.txt>...\n");
        return 2;
    }
    const std::string output = argv[1];
    std::filesystem::remove(output);  // a stale archive must not keep members we no longer pack
    int error = 0;
    ZipPtr archive(zip_open(output.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error));
    if (!archive) return Fail(output, nullptr);

    for (int i = 2; i < argc; ++i) {
        const std::filesystem::path input = argv[i];
        const std::string name = input.filename().string();
        zip_source_t* source = zip_source_file(archive.get(), input.c_str(), 0, -1);
        if (!source) return Fail(input.string(), archive.get());
        const zip_int64_t index =
            zip_file_add(archive.get(), name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            zip_source_free(source);
            return Fail(name, archive.get());
        }
        const auto at = static_cast<zip_uint64_t>(index);
        if (zip_set_file_compression(archive.get(), at, ZIP_CM_DEFLATE, 9) < 0 ||
            zip_file_set_mtime(archive.get(), at, kFixedTime, 0) < 0) {
            return Fail(name, archive.get());
        }
    }
    if (zip_close(archive.get()) < 0) return Fail(output, archive.get());
    archive.release();  // zip_close freed it
    return 0;
}
