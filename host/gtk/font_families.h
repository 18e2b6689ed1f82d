// Which font families this machine has, asked of fontconfig.
#pragma once

#include <string>

namespace nimbra {

// Whether a font of exactly this family (not a substitute) is installed.
bool FontFamilyInstalled(const std::string& family);

}  // namespace nimbra
