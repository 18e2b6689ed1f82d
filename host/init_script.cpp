/*
 * Returns a view of the embedded script, measured between its two symbols and not copied.
 */
#include "host/init_script.h"

#include <cstddef>

extern "C" const char nimbra_init_script[];
extern "C" const char nimbra_init_script_end[];

namespace nimbra {

std::string_view InitScript() {
    return {nimbra_init_script,
            static_cast<std::size_t>(nimbra_init_script_end - nimbra_init_script)};
}

}  // namespace nimbra
