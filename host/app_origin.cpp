#include "host/app_origin.h"

#include "base/ascii.h"

namespace nimbra {
bool IsAppOrigin(std::string_view uri) {
    const auto colon = uri.find(':');
    if (colon == std::string_view::npos) return false;
    if (!EqualsIgnoringAsciiCase(uri.substr(0, colon), kAppScheme)) return false;
    std::string_view rest = uri.substr(colon + 1);
    if (rest.substr(0, 2) != "//") return false;
    rest.remove_prefix(2);
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // A user part or a port makes it another origin; so does anything but the bare host.
    return EqualsIgnoringAsciiCase(authority, kAppHost);
}

}  // namespace nimbra
