/*
 * Keeps the files served to the page in a map from path to entry, next to a second map of
 * generators that answer whole path prefixes. Embedded files, files read from a folder and single
 * additions all end in Put, which settles the MIME type and replaces an earlier entry of the same
 * path. One mutex guards both maps, but it is held only for the lookup or change itself:
 * generators run, and found entries are read, after it is released.
 */
#include "host/virtual_fs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

#include "base/ascii.h"
#include "base/file_io.h"

namespace nimbra {
namespace fs = std::filesystem;

namespace {

struct MimeRow {
    std::string_view ext;
    std::string_view mime;
};

// Extensions stand here in lower case and without the dot, the form MimeFor compares with.
constexpr MimeRow kMimeTable[] = {
    {"html", "text/html"},
    {"htm", "text/html"},
    {"css", "text/css"},
    {"js", "application/javascript"},
    {"mjs", "application/javascript"},
    {"json", "application/json"},
    {"map", "application/json"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"svg", "image/svg+xml"},
    {"ico", "image/x-icon"},
    {"woff", "font/woff"},
    {"woff2", "font/woff2"},
    {"ttf", "font/ttf"},
    {"otf", "font/otf"},
    {"wasm", "application/wasm"},
    {"xml", "application/xml"},
    {"txt", "text/plain"},
    {"webp", "image/webp"},
    {"webmanifest", "application/manifest+json"},
    {"mp3", "audio/mpeg"},
    {"wav", "audio/wav"},
    {"ogg", "audio/ogg"},
    {"oga", "audio/ogg"},
    {"opus", "audio/ogg"},
    {"m4a", "audio/mp4"},
    {"mp4", "video/mp4"},
    {"webm", "video/webm"},
    {"pdf", "application/pdf"},
    {"zip", "application/zip"},
};

}  // namespace

VirtualFS& VirtualFS::Instance() {
    static VirtualFS instance;
    return instance;
}

void VirtualFS::AddGenerator(const std::string& prefix, PathGenerator generate) {
    const std::lock_guard<std::mutex> lock(mutex_);
    generators_[prefix] = std::move(generate);
}

void VirtualFS::RemoveGenerator(const std::string& prefix) {
    const std::lock_guard<std::mutex> lock(mutex_);
    generators_.erase(prefix);
}

// Returns a copy, so the caller can run the generator without holding the mutex, even if it is
// removed meanwhile. An empty function means that no prefix matches.
PathGenerator VirtualFS::GeneratorFor(std::string_view path) {
    const std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [prefix, generate] : generators_) {
        // A plain text comparison that ignores folder borders: the prefix "/img" also matches
        // "/imgs/a.png". End a prefix with "/" to keep it to one folder.
        if (path.substr(0, prefix.size()) == prefix) return generate;
    }
    return {};
}

void VirtualFS::Add(const std::string& path, std::string bytes, std::string mime) {
    Put(path, VfsEntry{std::move(bytes), std::move(mime)});
}

void VirtualFS::Put(const std::string& path, VfsEntry entry) {
    if (entry.mime.empty()) entry.mime = MimeFor(path);
    std::lock_guard lock(mutex_);
    entries_[path] = std::move(entry);
}

// The pointer outlives the lock, so an entry must not be replaced while a caller still reads it.
const VfsEntry* VirtualFS::Find(const std::string& path) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(path);
    return it == entries_.end() ? nullptr : &it->second;
}

std::vector<std::string> VirtualFS::Paths() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> paths;
    paths.reserve(entries_.size());
    for (const auto& [path, entry] : entries_) paths.push_back(path);
    return paths;
}

std::string VirtualFS::MimeFor(std::string_view path) {
    constexpr std::string_view kDefault = "application/octet-stream";
    const auto dot = path.rfind('.');
    if (dot == std::string_view::npos) return std::string(kDefault);
    // "/a/Logo.PNG" gives "png". For "/v1.2/readme" the last dot is in the folder name, so
    // "2/readme" matches no row and the default is returned.
    const std::string ext = AsciiLower(path.substr(dot + 1));
    for (const auto& row : kMimeTable) {
        if (row.ext == ext) return std::string(row.mime);
    }
    return std::string(kDefault);
}

void VirtualFS::LoadResources(std::span<const EmbeddedFile> files) {
    for (const EmbeddedFile& file : files) {
        if (!file.path || file.path[0] != '/' || file.size == 0) continue;
        // The bytes stay empty and the view points at the embedded data, which must therefore
        // outlive the entry.
        Put(file.path,
            VfsEntry{{}, file.mime ? file.mime : "", std::string_view(file.data, file.size)});
    }
}

void VirtualFS::LoadFolder(const fs::path& folder) {
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, ec), end;
    // An unreadable folder or entry is simply absent from the result.
    for (; !ec && it != end; it.increment(ec)) {
        // Kept apart from `ec`, which ends the loop: a file that cannot be examined is skipped and
        // the walk goes on.
        std::error_code fileEc;
        if (!it->is_regular_file(fileEc)) continue;
        std::string bytes;
        if (!ReadFileBytes(it->path(), bytes) || bytes.empty()) continue;
        // With the folder "/srv/web", "/srv/web/js/a.js" becomes "js/a.js" and is stored as
        // "/js/a.js".
        const fs::path relative = it->path().lexically_relative(folder);
        Add("/" + relative.generic_string(), std::move(bytes), "");
    }
}

// Gives the folder back only if it is a directory owned by this user or root and not writable by
// others: root's folder with mode 0755 passes, with 0777 it gives nothing. stat follows symbolic
// links, so the target is what counts.
std::optional<fs::path> TrustedStaticFolder(const fs::path& folder) {
    struct stat st {};
    if (folder.empty() || ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return std::nullopt;
    }
    const bool ownerTrusted = st.st_uid == ::getuid() || st.st_uid == 0;
    if (!ownerTrusted || (st.st_mode & S_IWOTH) != 0) return std::nullopt;
    return folder;
}

}  // namespace nimbra
