// The start-up trace: "_boot.log" in the program's temporary folder, one CR LF line per entry.
#pragma once

#include <filesystem>
#include <string_view>

namespace nimbra {

// Appends one line, opening and closing the file each time so that the log survives a crash.
// A log that cannot be written loses the line without a report: it is a trace, not a store.
void WriteBootLog(std::string_view line);
void WriteBootLog(const std::filesystem::path& folder, std::string_view line);

}  // namespace nimbra
