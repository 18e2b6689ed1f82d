// The in-memory file system of web paths the page and the word library are served from.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/memory_files.h"
#include "host/embedded_file.h"

namespace nimbra {

struct VfsEntry {
    std::string bytes;  // the file, unless it is one the program carries (below)
    std::string mime;
    // A file linked into the executable: served from where it lies, never copied, so a file
    // that is not asked for (the word archive once unpacked) costs no memory at all.
    std::string_view embedded = {};

    std::string_view view() const { return embedded.empty() ? std::string_view(bytes) : embedded; }
};

// The answer for a web path made when it is asked for (a word's audio), or nothing: not found.
// Told once, on any thread, when it is made: an answer that must wait keeps no thread waiting.
using PathAnswer = std::function<void(std::optional<VfsEntry>)>;
using PathGenerator = std::function<void(std::string_view path, PathAnswer answer)>;

class VirtualFS : public MemoryFiles {
  public:
    VirtualFS() = default;
    VirtualFS(const VirtualFS&) = delete;
    VirtualFS& operator=(const VirtualFS&) = delete;

    static VirtualFS& Instance();

    // Replaces an entry of the same path; an empty mime is derived from the path.
    void Add(const std::string& path, std::string bytes, std::string mime);
    // Entries are only added while the program starts, so a pointer found later stays valid.
    const VfsEntry* Find(const std::string& path);
    std::optional<std::string_view> Bytes(const std::string& path) override {
        const VfsEntry* entry = Find(path);
        if (!entry) return std::nullopt;
        return entry->view();
    }
    std::vector<std::string> Paths() override;

    static std::string MimeFor(std::string_view path);

    // Paths under `prefix` (ending in "/") are answered by `generate`, which is called on the
    // thread that asks and answers when it can; nothing is found there otherwise.
    void AddGenerator(const std::string& prefix, PathGenerator generate);
    void RemoveGenerator(const std::string& prefix);
    // The generator whose prefix `path` starts with, or an empty function.
    PathGenerator GeneratorFor(std::string_view path);

    // Adds every embedded file that has a web path and bytes, without copying them.
    void LoadResources(std::span<const EmbeddedFile> files);
    // Adds every non-empty readable file below `folder` as "/" + its relative path.
    void LoadFolder(const std::filesystem::path& folder);

  private:
    // Adds or replaces the entry at `path`; an empty mime is derived from the path.
    void Put(const std::string& path, VfsEntry entry);

    std::mutex mutex_;
    std::unordered_map<std::string, VfsEntry> entries_;
    std::map<std::string, PathGenerator, std::less<>> generators_;
};

// The folder of static files served for paths missing from memory, or nothing: it must be a
// folder owned by the user (or root) that others cannot write, so no other account can plant
// files the page would load.
std::optional<std::filesystem::path> TrustedStaticFolder(const std::filesystem::path& folder);

}  // namespace nimbra
