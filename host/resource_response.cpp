#include "host/resource_response.h"

#include <algorithm>

#include "base/ascii.h"
#include "host/app_origin.h"

namespace nimbra {
namespace {

constexpr std::string_view kStaticEndings[] = {
    ".js",    ".css", ".png", ".jpg",  ".jpeg", ".gif", ".svg", ".ico",  ".woff",
    ".woff2", ".ttf", ".otf", ".wasm", ".json", ".xml", ".txt", ".webp", ".map",
};

}  // namespace

bool HasStaticEnding(std::string_view path) {
    return std::any_of(std::begin(kStaticEndings), std::end(kStaticEndings),
                       [&](std::string_view e) { return EndsWithIgnoringAsciiCase(path, e); });
}

// What the page may load and run: its own scripts, styles, pictures, fonts and sounds from the
// app origin, nothing inline and nothing from elsewhere; it is framed by nothing and posts no
// forms. (Styles set from its scripts through the CSSOM are not inline styles.)
constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data: blob:; "
    "media-src 'self' blob:; connect-src 'self'; font-src 'self'; object-src 'none'; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

Headers ResponseHeaders(const std::string& mime) {
    // Same-origin only: no header lets another origin read an answer of the app scheme.
    return {{"Content-Type", mime},
            {"Content-Security-Policy", std::string(kContentSecurityPolicy)},
            {"Cache-Control", "no-cache"}};
}

std::optional<std::string> AppPathOf(std::string_view address) {
    if (address.substr(0, kAppOrigin.size()) != kAppOrigin) return std::nullopt;
    std::string_view path = address.substr(kAppOrigin.size());
    // The origin must end where the host ends: "app://quillmerex/..." is another host.
    if (!path.empty() && path.front() != '/' && path.front() != '?' && path.front() != '#') {
        return std::nullopt;
    }
    // Whichever mark comes first ends the path: "/a#b?c" becomes "/a#b", then "/a". Without a
    // mark, find gives npos and substr keeps everything.
    path = path.substr(0, path.find('?'));
    path = path.substr(0, path.find('#'));
    // The bare origin, or the origin followed by "?x", leaves an empty path here and becomes "/".
    if (path.empty() || path.front() != '/') return "/" + std::string(path);
    return std::string(path);
}

bool RespondLater(std::string_view address, VirtualFS& vfs, ResponseFn reply) {
    auto path = AppPathOf(address);
    if (!path) return false;
    const PathGenerator generate = vfs.GeneratorFor(*path);
    if (!generate) return false;
    generate(*path, [path = *path, reply = std::move(reply)](std::optional<VfsEntry> made) {
        ResourceResponse response;
        if (!made) {
            response.status = 404;
            made = VfsEntry{"Not found", "text/plain"};
        }
        response.path = path;
        response.headers = ResponseHeaders(made->mime);
        response.made = std::make_shared<const std::string>(std::move(made->bytes));
        response.bytes = *response.made;
        response.mime = std::move(made->mime);
        reply(std::move(response));
    });
    return true;
}

std::optional<ResourceResponse> RespondToResource(std::string_view address, VirtualFS& vfs) {
    auto path = AppPathOf(address);
    if (!path || vfs.GeneratorFor(*path)) return std::nullopt;
    const VfsEntry* entry = vfs.Find(*path);
    if (!entry) {
        if (HasStaticEnding(*path)) return std::nullopt;
        path = "/index.html";  // a page route of the single-page front-end
        entry = vfs.Find(*path);
        if (!entry) return std::nullopt;
    }
    ResourceResponse response;
    response.path = std::move(*path);
    response.headers = ResponseHeaders(entry->mime);
    response.bytes = entry->view();
    response.mime = entry->mime;
    return response;
}

}  // namespace nimbra
