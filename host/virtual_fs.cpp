#include "host/virtual_fs.h"

#include "host/file_io.h"

#include <algorithm>
#include <system_error>

namespace nimbra {
namespace fs = std::filesystem;

namespace {

struct MimeRow {
    std::string_view ext;
    std::string_view mime;
};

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

void VirtualFS::Add(const std::string& path, std::string bytes, std::string mime) {
    if (mime.empty()) mime = MimeFor(path);
    std::lock_guard lock(mutex_);
    entries_[path] = VfsEntry{std::move(bytes), std::move(mime)};
}

const VfsEntry* VirtualFS::Find(const std::string& path) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(path);
    return it == entries_.end() ? nullptr : &it->second;
}

bool VirtualFS::Get(const std::string& path, VfsEntry& out) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(path);
    if (it == entries_.end()) return false;
    out = it->second;
    return true;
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
    std::string ext(path.substr(dot + 1));
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    for (const auto& row : kMimeTable) {
        if (row.ext == ext) return std::string(row.mime);
    }
    return std::string(kDefault);
}

void VirtualFS::LoadResources(std::span<const EmbeddedFile> files) {
    for (const auto& row : kResourceTable) {
        auto it = std::find_if(files.begin(), files.end(),
                               [&](const EmbeddedFile& f) { return f.id == row.id; });
        if (it == files.end() || it->size == 0) continue;
        Add(std::string(row.path), std::string(it->data, it->size), "");
    }
}

void VirtualFS::LoadFolder(const fs::path& folder) {
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, ec), end;
    // An unreadable folder or entry is simply absent from the result.
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code fileEc;
        if (!it->is_regular_file(fileEc)) continue;
        std::string bytes;
        if (!ReadFileBytes(it->path(), bytes) || bytes.empty()) continue;
        const fs::path relative = it->path().lexically_relative(folder);
        Add("/" + relative.generic_string(), std::move(bytes), "");
    }
}

std::optional<fs::path> FindFrontendFolder(const fs::path& exeDir) {
    for (const fs::path& candidate :
         {exeDir / ".." / ".." / "sample" / "frontend", exeDir / "frontend"}) {
        std::error_code ec;
        if (fs::is_directory(candidate, ec)) return fs::absolute(candidate, ec).lexically_normal();
    }
    return std::nullopt;
}

void FillVirtualFS(VirtualFS& vfs, std::span<const EmbeddedFile> files, const fs::path& exeDir) {
    vfs.LoadResources(files);
    if (!vfs.Paths().empty()) return;
    if (auto folder = FindFrontendFolder(exeDir)) vfs.LoadFolder(*folder);
}

}  // namespace nimbra
