// The files linked into the executable: the front-end, its libraries and the packed word lists.
#pragma once

#include <span>

#include "host/embedded_file.h"

namespace quillmere {

// The served files, under their web paths.
std::span<const nimbra::EmbeddedFile> EmbeddedResources();
// The application icon in every size drawn, as PNG.
std::span<const nimbra::EmbeddedFile> EmbeddedIcons();

}  // namespace quillmere
