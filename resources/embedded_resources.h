// The files linked into the executable: the front-end, three.js and the packed word lists.
#pragma once

#include <span>

#include "host/embedded_file.h"

namespace quillmere {

// Front-end files under their resource numbers, and the icon images under 101.
std::span<const nimbra::EmbeddedFile> EmbeddedResources();

inline constexpr int kIconGroup = 101;

}  // namespace quillmere
