#include "library/word_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <zip.h>

#include <memory>
#include <system_error>

#include "host/app_paths.h"
#include "host/file_io.h"
#include "host/unique_fd.h"
#include "host/utf8.h"

namespace quillmere {
namespace fs = std::filesystem;

namespace {

struct ZipClose {
    void operator()(zip_t* archive) const { zip_discard(archive); }  // read-only: nothing to write
};
struct ZipFileClose {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipClose>;
using ZipFilePtr = std::unique_ptr<zip_file_t, ZipFileClose>;

constexpr std::size_t kNameBuffer = 512;

ZipPtr openFromMemory(const std::string& bytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        return nullptr;
    }
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!archive) zip_source_free(source);  // not taken over when the open fails
    zip_error_fini(&error);
    return ZipPtr(archive);
}

bool isDirectoryMember(zip_t* archive, zip_uint64_t index, std::string_view name) {
    if (!name.empty() && name.back() == '/') return true;
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &opsys, &attributes) != 0) return false;
    if (opsys == ZIP_OPSYS_UNIX) return S_ISDIR(attributes >> 16);
    return (attributes & 0x10) != 0;  // the DOS directory attribute
}

bool extractMember(zip_t* archive, zip_uint64_t index, std::string& out) {
    ZipFilePtr file(zip_fopen_index(archive, index, 0));
    if (!file) return false;
    out.clear();
    char chunk[1 << 16];
    for (;;) {
        const zip_int64_t n = zip_fread(file.get(), chunk, sizeof chunk);
        if (n < 0) return false;
        if (n == 0) return true;
        out.append(chunk, static_cast<std::size_t>(n));
    }
}

bool writeFile(const fs::path& target, std::string_view bytes) {
    nimbra::UniqueFd fd(
        ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!fd) return false;
    return nimbra::WriteAll(fd.get(), bytes.data(), bytes.size()) && fd.close();
}

bool markerMatches(const fs::path& marker, const std::string& size) {
    std::string text;
    if (!nimbra::ReadFileBytes(marker, text)) return false;
    return text.substr(0, text.find('\n')) == size;
}

}  // namespace

bool isSafeMemberName(std::string_view name) {
    return nimbra::StaysInsideFolder(name);
}

std::string extractWordArchive(nimbra::VirtualFS& vfs, const fs::path& tempDir) {
    const nimbra::VfsEntry* zipEntry = vfs.Find("/words.zip");
    if (!zipEntry || zipEntry->bytes.empty()) return "";
    const std::string size = std::to_string(zipEntry->bytes.size());
    const fs::path folder = tempDir / "words";
    const fs::path marker = folder / ".extracted";
    if (markerMatches(marker, size)) return folder.string();

    std::error_code ec;
    fs::remove_all(folder, ec);  // errors ignored: whatever is left is overwritten below
    nimbra::EnsurePrivateDir(folder);

    ZipPtr archive = openFromMemory(zipEntry->bytes);
    if (!archive) return "";

    bool failed = false;
    int wordLists = 0;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char* rawName = zip_get_name(archive.get(), index, ZIP_FL_ENC_RAW);
        if (!rawName) {
            failed = true;
            continue;
        }
        std::string_view name(rawName);
        if (isDirectoryMember(archive.get(), index, name)) continue;
        if (name.size() >= kNameBuffer) name = name.substr(0, kNameBuffer - 1);
        const std::string utf8Name = nimbra::RepairUtf8(name);
        if (!isSafeMemberName(utf8Name)) {
            failed = true;  // never written: it would land outside the folder
            continue;
        }
        const fs::path target = folder / utf8Name;
        fs::create_directories(target.parent_path(), ec);
        std::string bytes;
        if (!extractMember(archive.get(), index, bytes)) {
            failed = true;
            continue;
        }
        if (!writeFile(target, bytes)) failed = true;
        if (utf8Name.ends_with(".txt") || utf8Name.ends_with(".TXT")) ++wordLists;
    }
    archive.reset();

    if (failed || wordLists == 0) return "";
    writeFile(marker, size);  // a missing marker only means unpacking again next start
    return folder.string();
}

std::string extractWordArchive() {
    return extractWordArchive(nimbra::VirtualFS::Instance(), nimbra::AppTempDir());
}

std::string findWordsDirectory(const fs::path& exePath) {
    if (exePath.empty()) return "words";
    const std::string exe = exePath.string();
    const auto slash = exe.find_last_of('/');
    const std::string exeDir = slash == std::string::npos ? "." : exe.substr(0, slash);
    for (const std::string& candidate : {exeDir + "/words", exeDir + "/../words"}) {
        std::error_code ec;
        if (fs::exists(candidate, ec)) return candidate;
    }
    return "words";
}

std::string findWordsDirectory() {
    return findWordsDirectory(nimbra::ExecutablePath());
}

}  // namespace quillmere
