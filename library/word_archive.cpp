#include "library/word_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <zip.h>

#include <cerrno>
#include <cstdint>
#include <map>
#include <system_error>

#include "base/app_paths.h"
#include "base/boot_log.h"
#include "base/file_io.h"
#include "base/handle.h"
#include "base/utf8.h"
#include "base/zip_io.h"
#include "library/book_registry.h"
#include "library/list_index.h"
#include "library/word_list.h"

namespace quillmere {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kNameBuffer = 512;

bool isDirectoryMember(zip_t* archive, zip_uint64_t index, std::string_view name) {
    if (!name.empty() && name.back() == '/') return true;
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &opsys, &attributes) != 0) return false;
    if (opsys == ZIP_OPSYS_UNIX) return S_ISDIR(attributes >> 16);
    return (attributes & 0x10) != 0;  // the DOS directory attribute
}

// Written beside the target and renamed over it: a stop part-way leaves the old file or none,
// never half a list that the next start would take for the learner's edit. (The folder is a
// cache made again from the executable, so no flush to disk is waited for.) A copy a stop left
// is written over by the next unpacking, under the same name.
bool writeFile(const fs::path& target, std::string_view bytes) {
    const fs::path incoming(target.string() + ".unpacking");
    nimbra::UniqueFd fd(
        ::open(incoming.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!fd) return false;
    if (!nimbra::WriteAll(fd.get(), bytes.data(), bytes.size()) || !nimbra::CloseChecked(fd) ||
        ::rename(incoming.c_str(), target.c_str()) != 0) {
        ::unlink(incoming.c_str());
        return false;
    }
    return true;
}

// FNV-1a: enough to tell our own earlier copy of a list from one the learner changed.
std::uint64_t fingerprint(std::string_view bytes) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
    return h;
}

// The marker: the archive's size on the first line, then "<name>\t<fingerprint>" of each list
// as it was written, so that the next unpacking knows which files are still ours unchanged.
struct Marker {
    std::string size;
    std::map<std::string, std::string> written;
};

Marker readMarker(const fs::path& marker) {
    Marker m;
    std::string text;
    if (!nimbra::ReadFileBytes(marker, text)) return m;
    bool first = true;
    forEachLine(text, [&](std::string_view line) {
        if (first) {
            m.size = line;
            first = false;
            return;
        }
        const auto tab = line.find('\t');
        if (tab != std::string_view::npos) {
            m.written[std::string(line.substr(0, tab))] = std::string(line.substr(tab + 1));
        }
    });
    return m;
}

// A file at `target` that is neither absent, the same bytes, nor our own earlier copy is the
// learner's: it is renamed aside, never overwritten.
bool keepLearnersCopy(const fs::path& target, const std::string& name, std::string_view bytes,
                      const Marker& marker) {
    std::string current;
    if (!nimbra::ReadFileBytes(target, current) || current == bytes) return true;
    const auto it = marker.written.find(name);
    if (it != marker.written.end() && it->second == std::to_string(fingerprint(current))) {
        return true;
    }
    fs::path aside;
    if (!nimbra::MoveAsideNumbered(target, ".edited", &aside)) return false;
    nimbra::WriteBootLog("words: an edited " + name + " kept as " + aside.filename().string());
    return true;
}

}  // namespace

bool isSafeMemberName(std::string_view name) {
    return nimbra::StaysInsideFolder(name);
}

std::string extractWordArchive(nimbra::MemoryFiles& files, const fs::path& tempDir) {
    const std::optional<std::string_view> zipBytes = files.Bytes("/words.zip");
    if (!zipBytes || zipBytes->empty()) return "";
    const std::string size = std::to_string(zipBytes->size());
    const fs::path folder = tempDir / "words";
    const fs::path marker = folder / ".extracted";
    const Marker previous = readMarker(marker);
    // A folder unpacked by a version that kept no counts is unpacked again, once.
    std::error_code ec;
    if (previous.size == size && fs::exists(folder / kListIndexName, ec)) return folder.string();

    // Only the built-in lists are written; any other file in the folder is left as it is.
    nimbra::EnsurePrivateDir(folder);
    std::string written = size + "\n";

    nimbra::ZipPtr archive = nimbra::OpenZipFromMemory(*zipBytes);
    if (!archive) return "";

    bool failed = false;
    int wordLists = 0;
    // Counted here, where their bytes are at hand, so that no start has to read them for it.
    ListIndex counts(folder);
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
        if (!nimbra::ReadZipMember(archive.get(), index, bytes)) {
            failed = true;
            continue;
        }
        if (!keepLearnersCopy(target, utf8Name, bytes, previous) || !writeFile(target, bytes)) {
            failed = true;
            continue;
        }
        written += utf8Name + "\t" + std::to_string(fingerprint(bytes)) + "\n";
        if (utf8Name.ends_with(".txt") || utf8Name.ends_with(".TXT")) ++wordLists;
        if (isListFileName(utf8Name)) {
            counts.note(utf8Name, ListIndex::stampOf(target), countWordLines(bytes));
        }
    }
    archive.reset();

    if (failed || wordLists == 0) return "";
    counts.save();               // a missing index only means unpacking again next start
    writeFile(marker, written);  // a missing marker only means unpacking again next start
    return folder.string();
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
