// The files linked into the executable: the front-end, three.js and the packed word lists.
#pragma once

#include <span>

#include "host/embedded_file.h"

namespace quillmere {

std::span<const nimbra::EmbeddedFile> EmbeddedResources();

}  // namespace quillmere
