// The built-in word lists: unpacked from the embedded archive once per archive size.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/memory_files.h"

namespace quillmere {

// Unpacks "/words.zip" in memory into <tempDir>/words unless its marker ".extracted" already
// holds the archive's size. Returns that folder, or "" when there is no archive or a member
// failed. Only the archive's files are written: other files in the folder stay, and a list the
// learner changed is renamed aside (".edited") before it is replaced. Members with an absolute
// name or a ".." part are refused (a failure) and nothing is written outside the folder.
std::string extractWordArchive(nimbra::MemoryFiles& files, const std::filesystem::path& tempDir);

// <exe dir>/words, else <exe dir>/../words (not normalised), else "words".
std::string findWordsDirectory(const std::filesystem::path& exePath);
std::string findWordsDirectory();

// A member name that stays inside the extraction folder: relative, no "..", not empty.
bool isSafeMemberName(std::string_view name);

}  // namespace quillmere
