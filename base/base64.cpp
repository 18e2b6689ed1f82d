#include "base/base64.h"

#include <glib.h>

namespace nimbra {

std::string Base64(std::string_view bytes) {
    // GLib allocates the encoded text, so it is copied out and then freed here.
    gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
    std::string out(encoded);
    g_free(encoded);
    return out;
}

}  // namespace nimbra
