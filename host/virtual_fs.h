// The in-memory file system of web paths the page and the word library are served from.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/embedded_file.h"

namespace nimbra {

struct VfsEntry {
    std::string bytes;  // never empty
    std::string mime;
};

class VirtualFS {
  public:
    VirtualFS() = default;
    VirtualFS(const VirtualFS&) = delete;
    VirtualFS& operator=(const VirtualFS&) = delete;

    static VirtualFS& Instance();

    // Replaces an entry of the same path; an empty mime is derived from the path.
    void Add(const std::string& path, std::string bytes, std::string mime);
    // Entries are only added while the program starts, so a pointer found later stays valid.
    const VfsEntry* Find(const std::string& path);
    bool Get(const std::string& path, VfsEntry& out);
    std::vector<std::string> Paths();

    static std::string MimeFor(std::string_view path);

    // Adds each row of the resource table whose embedded file exists and is not empty.
    void LoadResources(std::span<const EmbeddedFile> files);
    // Adds every non-empty readable file below `folder` as "/" + its relative path.
    void LoadFolder(const std::filesystem::path& folder);

  private:
    std::mutex mutex_;
    std::unordered_map<std::string, VfsEntry> entries_;
};

struct ResourceRow {
    int id;
    std::string_view path;
};

// Every embedded resource: its number and the web path it is served under.
inline constexpr ResourceRow kResourceTable[] = {
    {1000, "/index.html"},
    {1001, "/css/layout.css"},
    {1002, "/css/theme.css"},
    {1003, "/img/kuromi.png"},
    {1004, "/img/monogram-circle-flower.svg"},
    {1005, "/img/monogram-diamond-flower.svg"},
    {1006, "/img/monogram-lv.svg"},
    {1007, "/img/monogram-star.svg"},
    {1008, "/js/app.js"},
    {1009, "/js/audio.js"},
    {1010, "/js/avatar.js"},
    {1011, "/js/bridge.js"},
    {1012, "/js/effects.js"},
    {1013, "/js/monogram.js"},
    {1014, "/js/scene.js"},
    {1015, "/js/typing.js"},
    {1016, "/vendor/three.min.js"},
    {1017, "/words.zip"},
};

// The front-end folder on disk used when the executable embeds no front-end: the first of
// <exe dir>/../../sample/frontend and <exe dir>/frontend that exists.
std::optional<std::filesystem::path> FindFrontendFolder(const std::filesystem::path& exeDir);

// Start-up filling: the embedded resources, else the front-end folder on disk.
void FillVirtualFS(VirtualFS& vfs, std::span<const EmbeddedFile> files,
                   const std::filesystem::path& exeDir);

}  // namespace nimbra
