/*
 * Turns text from the page into a path: the prefix and host are stripped first, then the rest is
 * percent-decoded.
 */
#include "base/file_uri.h"

#include "base/percent_decode.h"

namespace nimbra {

std::optional<std::string> PathFromFileUri(std::string_view uri) {
    if (!uri.starts_with(kFileUriPrefix)) return std::nullopt;
    uri.remove_prefix(kFileUriPrefix.size());
    if (uri.starts_with("localhost/")) uri.remove_prefix(9);
    if (!uri.starts_with('/')) return std::nullopt;  // another host, or no absolute path
    auto path = PercentDecoded(uri);
    // Tested after decoding, since %00 becomes a NUL only there, and C file calls would end the
    // path at it.
    if (!path || path->find('\0') != std::string::npos) return std::nullopt;
    return path;
}

std::string PathFromPage(std::string_view text) {
    if (auto path = PathFromFileUri(text)) return *path;
    return std::string(text);
}

}  // namespace nimbra
