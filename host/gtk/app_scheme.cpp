/*
 * Answers the web view's requests for the app's own URIs. OnAppScheme hands a request to
 * ServeRequest, which lets a waiting start-up job run, then tries RespondToResource, then a file
 * under frontendFolder_. Whichever finds the content passes it to Finish; otherwise the request
 * ends with an error, so no path leaves it unanswered.
 */
#include <libsoup/soup.h>

#include <string>
#include <string_view>

#include "base/file_io.h"
#include "host/gtk/app_window.h"
#include "host/resource_response.h"

namespace nimbra {
namespace {

void Finish(WebKitURISchemeRequest* request, const ResourceResponse& response) {
    // g_bytes_new copies the content: the stream may be read after `response` is gone with
    // ServeRequest's return.
    GBytesPtr bytes(g_bytes_new(response.bytes.data(), response.bytes.size()));
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
    GObjectPtr<WebKitURISchemeResponse> answer(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(response.bytes.size())));
    webkit_uri_scheme_response_set_status(answer.get(), response.status,
                                          response.status == 200 ? "OK" : "Not Found");
    webkit_uri_scheme_response_set_content_type(answer.get(), response.mime.c_str());
    // fetch() sees the type only from the headers; the headers are the shared header text.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    std::string_view text = response.headers;
    // One line a turn: "Content-Type: text/html" gives the name "Content-Type" and the value
    // "text/html". A line without ": " is skipped, and a last line without "\r\n" is still taken
    // whole before the loop ends.
    while (!text.empty()) {
        const auto end = text.find("\r\n");
        const std::string_view line = text.substr(0, end);
        const auto colon = line.find(": ");
        if (colon != std::string_view::npos) {
            soup_message_headers_append(headers, std::string(line.substr(0, colon)).c_str(),
                                        std::string(line.substr(colon + 2)).c_str());
        }
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 2);
    }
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

void AppWindow::ServeRequest(WebKitURISchemeRequest* request) {
    PageAsked();
    const std::string uri = webkit_uri_scheme_request_get_uri(request);
    if (auto response = RespondToResource(uri, vfs_)) {
        Finish(request, *response);
        return;
    }
    // A static file missing from memory may still be in the front-end folder beside the program.
    const auto path = AppPathOf(uri);
    if (path && frontendFolder_ && HasStaticEnding(*path) && IsPlainWebPath(*path)) {
        ResourceResponse response;
        // The leading slash, which IsPlainWebPath has made sure of, is cut because joining an
        // absolute path would replace the folder: "/js/a.js" is read as "js/a.js" inside it.
        if (ReadFileBytes(*frontendFolder_ / path->substr(1), response.bytes)) {
            response.path = *path;
            response.mime = VirtualFS::MimeFor(*path);
            response.headers = ResponseHeaders(response.mime);
            Finish(request, response);
            return;
        }
    }
    // The URI is an argument, not the format, so its percent escapes stay plain text.
    GErrorPtr error(g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found: %s", uri.c_str()));
    webkit_uri_scheme_request_finish_error(request, error.get());
}

}  // namespace nimbra
