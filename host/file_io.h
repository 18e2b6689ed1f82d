// Whole-file reads, answering a success flag.
#pragma once

#include <filesystem>
#include <string>

namespace nimbra {

// Reads all of a regular file into `out`. False when it cannot be opened or read.
bool ReadFileBytes(const std::filesystem::path& file, std::string& out);

}  // namespace nimbra
