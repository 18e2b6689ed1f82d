// The progress file on disk: found in the per-user data folder, read once at start with a
// fall-back to the backup, and replaced whole and atomically at every save.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "base/file_io.h"
#include "practice/clock.h"
#include "progress/progress_store.h"

namespace quillmere {

// $XDG_DATA_HOME (default ~/.local/share), then "Quillmere/words.json".
std::filesystem::path progressFilePath();

// Larger progress files are not read: they are kept aside as damaged.
inline constexpr std::uintmax_t kMaxProgressFileBytes = 256u << 20;

// Writes `text` to a new path + ".tmp" (never through a link) and flushes it to stable storage,
// keeps the previous file as path + ".bak", then renames the new file into place. Any failure
// before the rename answers false with the reason in `error`, and the file at `path` is
// untouched. A failed flush of the folder after the rename is logged, not reported: the new
// file is in place.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view text,
                         std::string* error = nullptr);

class ProgressFile {
  public:
    using PathFn = std::function<std::filesystem::path()>;

    explicit ProgressFile(ProgressStore& store, PathFn path = progressFilePath,
                          Clock clock = systemNow)
        : store_(store), path_(std::move(path)), clock_(std::move(clock)) {}

    // Applies words.json, else words.json.bak; true when either was read. A words.json of a
    // newer format is not read, and every save is then refused with the reason.
    bool load();
    // True when the file was written; then `lastSavedAt` is the time of this save. Otherwise
    // lastError() says why.
    bool save();
    const std::string& lastError() const { return lastError_; }
    std::filesystem::path path() const { return path_(); }
    // For the learner, in Chinese, when the start found something they should know of (a link
    // where words.json should be, set aside); empty otherwise.
    const std::string& notice() const { return notice_; }

  private:
    enum class ReadResult { Absent, Damaged, Newer, Loaded };
    ReadResult readInto(const std::filesystem::path& file);
    bool setDamagedFilesAside();
    // A link where words.json (or its backup) should be is set aside, never read or written
    // through: it could point at any file of the learner's.
    void setLinksAside();

    ProgressStore& store_;
    PathFn path_;
    Clock clock_;
    std::string lastError_;
    // Files found unreadable at start: moved aside before the first save, so that neither a
    // damaged words.json overwrites a good backup nor a save destroys what could be recovered.
    bool mainDamaged_ = false;
    bool backupDamaged_ = false;
    // A file of a newer format is never overwritten: saves are refused while it is there.
    std::int32_t newerVersion_ = 0;
    std::string notice_;
};

}  // namespace quillmere
