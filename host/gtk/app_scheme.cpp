#include <libsoup/soup.h>

#include <memory>
#include <string>
#include <string_view>

#include "base/file_io.h"
#include "host/gtk/app_window.h"
#include "host/resource_response.h"

namespace nimbra {
namespace {

// The bytes for WebKit without a copy: a view of what lives as long as the program, or of what
// was made for this answer, kept until WebKit lets it go.
GBytes* BytesOf(const ResourceResponse& response) {
    if (!response.made) return g_bytes_new_static(response.bytes.data(), response.bytes.size());
    auto* kept = new std::shared_ptr<const std::string>(response.made);
    return g_bytes_new_with_free_func(
        response.bytes.data(), response.bytes.size(),
        [](gpointer made) { delete static_cast<std::shared_ptr<const std::string>*>(made); }, kept);
}

void Finish(WebKitURISchemeRequest* request, const ResourceResponse& response) {
    GBytesPtr bytes(BytesOf(response));
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
    GObjectPtr<WebKitURISchemeResponse> answer(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(response.bytes.size())));
    webkit_uri_scheme_response_set_status(answer.get(), response.status,
                                          response.status == 200 ? "OK" : "Not Found");
    webkit_uri_scheme_response_set_content_type(answer.get(), response.mime.c_str());
    // fetch() sees the type only from the headers.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : response.headers)
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    webkit_uri_scheme_response_set_http_headers(answer.get(), headers);  // takes ownership
    webkit_uri_scheme_request_finish_with_response(request, answer.get());
}

// A web path that stays inside the folder: no ".." part, nothing but forward slashes.
bool IsPlainWebPath(std::string_view path) {
    return !path.empty() && path.front() == '/' && path.find('\\') == std::string_view::npos &&
           StaysInsideFolder(path.substr(1));
}

}  // namespace

void AppWindow::OnAppScheme(WebKitURISchemeRequest* request, gpointer self) {
    static_cast<AppWindow*>(self)->ServeRequest(request);
}

// An answer made off the window's thread, finished on it.
struct LateAnswer {
    std::shared_ptr<WebKitURISchemeRequest> request;
    ResourceResponse response;
};

void AppWindow::ServeRequest(WebKitURISchemeRequest* request) {
    PageAsked();
    const std::string uri = webkit_uri_scheme_request_get_uri(request);
    // A word still being said is answered when it is, the window's thread going on meanwhile.
    std::shared_ptr<WebKitURISchemeRequest> held(
        WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)),
        [](WebKitURISchemeRequest* r) { g_object_unref(r); });
    const bool later = RespondLater(uri, vfs_, [held](ResourceResponse response) {
        // Runs at once when this is the window's thread, else from its main loop.
        g_main_context_invoke_full(
            nullptr, G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                auto* late = static_cast<LateAnswer*>(data);
                Finish(late->request.get(), late->response);
                return G_SOURCE_REMOVE;
            },
            new LateAnswer{held, std::move(response)},
            [](gpointer data) { delete static_cast<LateAnswer*>(data); });
    });
    if (later) return;
    if (auto response = RespondToResource(uri, vfs_)) {
        Finish(request, *response);
        return;
    }
    // A static file missing from memory may still be in the front-end folder beside the program.
    const auto path = AppPathOf(uri);
    if (path && frontendFolder_ && HasStaticEnding(*path) && IsPlainWebPath(*path)) {
        ResourceResponse response;
        std::string bytes;
        if (ReadFileBytes(*frontendFolder_ / path->substr(1), bytes)) {
            response.made = std::make_shared<const std::string>(std::move(bytes));
            response.bytes = *response.made;
            response.path = *path;
            response.mime = VirtualFS::MimeFor(*path);
            response.headers = ResponseHeaders(response.mime);
            Finish(request, response);
            return;
        }
    }
    GErrorPtr error(g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found: %s", uri.c_str()));
    webkit_uri_scheme_request_finish_error(request, error.get());
}

}  // namespace nimbra
