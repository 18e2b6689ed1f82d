// A file linked into the executable at build time, served under its web path.
#pragma once

#include <cstddef>

namespace nimbra {

struct EmbeddedFile {
    const char* path;  // web path, "/index.html"; empty for files not served (icons)
    const char* mime;
    const char* data;
    std::size_t size;
};

}  // namespace nimbra
