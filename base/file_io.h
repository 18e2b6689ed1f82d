// Whole-file reads, answering a success flag.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace nimbra {

// Reads all of a regular file into `out`. False when it cannot be opened or read, or is not a
// regular file.
bool ReadFileBytes(const std::filesystem::path& file, std::string& out);
// Reads at most `maxBytes` from the start of a regular file into `out`.
bool ReadFileHead(const std::filesystem::path& file, std::size_t maxBytes, std::string& out);
// Reads an open file from its current position to its end.
bool ReadFd(int fd, std::string& out);
// Reads an open file from its current position until its end or `limit` bytes, whichever first.
bool ReadFdUpTo(int fd, std::size_t limit, std::string& out);

// Renames `file` to file + suffix, or suffix + ".1", ".2", ... whichever is free: no earlier
// copy is ever replaced. True when moved (the new name in `movedTo`), or when there was
// nothing to move.
bool MoveAsideNumbered(const std::filesystem::path& file, const std::string& suffix = ".damaged",
                       std::filesystem::path* movedTo = nullptr);

// Moves `file` into `folder` (made if missing) under its own name, or "name (2).ext",
// "name (3).ext", ... whichever is free: nothing there is ever replaced.
bool MoveIntoFolderNumbered(const std::filesystem::path& file, const std::filesystem::path& folder,
                            std::filesystem::path* movedTo = nullptr);

// Keeps a copy of `file` in `folder` (made if missing) under its own name, or "name (2).ext",
// ... whichever is free, leaving `file` where it is: a hard link where the file system has
// them, else the bytes. True when kept, or when there was no file.
bool KeepCopyInFolderNumbered(const std::filesystem::path& file,
                              const std::filesystem::path& folder);

// Writes `bytes` to a new private file at `file` and flushes it to disk; a file or link already
// there is removed first, never written through. False (errno set) on failure, leaving nothing.
bool WriteNewFile(const std::filesystem::path& file, std::string_view bytes);
// Writes `bytes` beside `file` and renames the copy over it: readers see the old file or the
// new one, never a part. The copy's name is the file's, kUnfinishedMark and six characters,
// made exclusively.
inline constexpr std::string_view kUnfinishedMark = ".unfinished-";
bool ReplaceFileAtomically(const std::filesystem::path& file, std::string_view bytes);
// The same without flushing the copy to disk: for many files made at once (thousands of
// recordings), made durable together by FlushFileSystemOf before anything names them.
bool ReplaceFileUnflushed(const std::filesystem::path& file, std::string_view bytes);
bool FlushFileSystemOf(const std::filesystem::path& folder);
// The same for a file in a folder of the learner's choosing: the copy's name is first added to
// `journal`, so that a copy a stop leaves behind is removed at the next start.
bool ReplaceFileAtomically(const std::filesystem::path& file, std::string_view bytes,
                           const std::filesystem::path& journal);
// The journal's line for a copy just made: its name and the file's device and inode, so that
// only that very file is ever removed for it. Empty when the copy cannot be examined.
std::string UnfinishedCopyRecord(const std::filesystem::path& copy);
// Removes the copies `journal` names that are still there, then the journal. A line is acted on
// only when its name has the copy's shape (six letters and digits after kUnfinishedMark) and
// the file there is still the one the line recorded.
void RemoveUnfinishedCopies(const std::filesystem::path& journal);

// A "/"-separated relative path that cannot leave the folder it is resolved in: not empty,
// not absolute, no ".." part.
bool StaysInsideFolder(std::string_view relativePath);

}  // namespace nimbra
