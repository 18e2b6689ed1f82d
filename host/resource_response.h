// What the app origin answers for one request, independent of any web view.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/virtual_fs.h"

namespace nimbra {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct ResourceResponse {
    int status = 200;  // 404: a generated path with nothing to answer
    std::string path;  // the entry served ("/index.html" for a page route)
    // The bytes: a view of `made`, or of an entry of the VirtualFS, which lives as long as the
    // program (entries are added only while it starts), so a file is never copied to be served.
    std::string_view bytes;
    std::shared_ptr<const std::string> made;  // made for this answer, when it was
    std::string mime;
    Headers headers;
};

// The answer of an entry of the VirtualFS or of a page route. Nothing when the address is not
// the app origin's, is a generated path (RespondLater), or is a missing static file (a file of
// one of the static endings, which the host may still find on disk).
std::optional<ResourceResponse> RespondToResource(std::string_view address, VirtualFS& vfs);

using ResponseFn = std::function<void(ResourceResponse)>;
// When the address is a generated path: asks its generator and answers true; `reply` is then
// told once, on whichever thread the generator answers on, with a 404 when it made nothing.
bool RespondLater(std::string_view address, VirtualFS& vfs, ResponseFn reply);

// The path part of an app-origin address, query and fragment cut, always starting with "/".
std::optional<std::string> AppPathOf(std::string_view address);

bool HasStaticEnding(std::string_view path);

// The headers of every answer: its type, what the page may load and run, never cached.
Headers ResponseHeaders(const std::string& mime);

}  // namespace nimbra
