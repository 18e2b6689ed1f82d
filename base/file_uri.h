// A local file's path as the page can carry it: file names are bytes, and a name that is not
// UTF-8 (one made on Windows in GBK, say) cannot travel in JSON text. The window hands such a
// path to the page as a file URI, its bytes escaped, and the commands take it back here.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nimbra {

inline constexpr std::string_view kFileUriPrefix = "file://";

// The path of a "file:///..." URI (or "file://localhost/..."), its %XX escapes decoded to the
// bytes they stand for; nothing for any other text, a bad escape, a NUL byte or another host.
std::optional<std::string> PathFromFileUri(std::string_view uri);

// `path` as it came from the page: a file URI decoded, any other text as it is.
std::string PathFromPage(std::string_view text);

}  // namespace nimbra
