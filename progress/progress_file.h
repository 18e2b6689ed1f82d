// The progress file on disk: found in the per-user data folder, read once at start with a
// fall-back to the backup, and replaced whole and atomically at every save.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

#include "practice/clock.h"
#include "progress/progress_store.h"

namespace quillmere {

// $XDG_DATA_HOME (default ~/.local/share), then "Quillmere/words.json".
std::filesystem::path progressFilePath();

// Writes `text` to path + ".tmp" and flushes it to stable storage, keeps the previous file as
// path + ".bak", then renames the new file into place and flushes the folder. Every step is
// checked: any failure answers false before the file at `path` is touched.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view text);

class ProgressFile {
  public:
    using PathFn = std::function<std::filesystem::path()>;

    explicit ProgressFile(ProgressStore& store, PathFn path = progressFilePath,
                          Clock clock = systemNow)
        : store_(store), path_(std::move(path)), clock_(std::move(clock)) {}

    // Applies words.json, else words.json.bak; true when either was read.
    bool load();
    // True when the file was written; then `lastSavedAt` is the time of this save.
    bool save();
    // Runs `action` only after a successful save.
    void saveAndNotify(const std::function<void()>& action);
    std::filesystem::path path() const { return path_(); }

  private:
    enum class ReadResult { Absent, Damaged, Loaded };
    ReadResult readInto(const std::filesystem::path& file);
    bool setDamagedFilesAside(const std::filesystem::path& path);

    ProgressStore& store_;
    PathFn path_;
    Clock clock_;
    // Files found unreadable at start: moved aside before the first save, so that neither a
    // damaged words.json overwrites a good backup nor a save destroys what could be recovered.
    bool mainDamaged_ = false;
    bool backupDamaged_ = false;
};

}  // namespace quillmere
