// The page-side bridge script, embedded in the executable for the hosts to install.
#pragma once

#include <string_view>

namespace nimbra {

std::string_view InitScript();

}  // namespace nimbra
