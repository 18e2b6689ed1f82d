// A file linked into the executable at build time.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace nimbra {

struct EmbeddedFile {
    int id;  // resource number, see kResourceTable
    const char* data;
    std::size_t size;
};

}  // namespace nimbra
