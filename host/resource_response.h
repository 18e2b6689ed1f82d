// What the app origin answers for one request, independent of any web view.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/virtual_fs.h"

namespace nimbra {

struct ResourceResponse {
    int status = 200;  // 404: a generated path with nothing to answer
    std::string path;  // the entry served ("/index.html" for a page route)
    std::string bytes;
    std::string mime;
    std::string headers;  // "Name: value" lines joined by CR LF, no line end after the last
};

// Nothing when the address is not the app origin's, or is a missing static file (a file of
// one of the static endings, which the host may still find on disk). A generated path is
// answered by its generator, with a 404 when that has nothing.
std::optional<ResourceResponse> RespondToResource(std::string_view address, VirtualFS& vfs);

// The path part of an app-origin address, query and fragment cut, always starting with "/".
std::optional<std::string> AppPathOf(std::string_view address);

bool HasStaticEnding(std::string_view path);

// The header text of every answer: type, open to any origin, never cached.
std::string ResponseHeaders(const std::string& mime);

}  // namespace nimbra
