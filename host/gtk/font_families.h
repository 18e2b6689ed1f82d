// Which font families this machine has, and how the web view's processes look them up; asked
// of fontconfig.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace nimbra {

// Whether a font of exactly this family (not a substitute) is installed.
bool FontFamilyInstalled(const std::string& family);

// Writes FontRulesConfig for `families` over the user's configuration to `file` and points the
// processes started from now on at it (FONTCONFIG_FILE); this process keeps the configuration it
// has. Call before other threads start. Says what it did, for the boot log.
std::string SetFontRules(const std::vector<std::string>& families,
                         const std::filesystem::path& file);

}  // namespace nimbra
