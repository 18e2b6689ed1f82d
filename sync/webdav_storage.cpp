/*
 * Speaks WebDAV over one libcurl handle to keep journal files in a fixed folder under the
 * account's address. The constructor checks the address and derives the folder's URL; after that
 * every operation goes through request, which sets the handle up afresh, runs one blocking
 * transfer and returns status and body. A Transfer on request's stack carries what the libcurl
 * callbacks share. Transport failures are thrown by request, while HTTP statuses are judged by its
 * callers, since a 404 or 405 can be a normal answer. Handle and counters have no lock, so calls
 * on one object must not overlap.
 */
#include "sync/webdav_storage.h"

#include <curl/curl.h>
#include <glib.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "base/percent_decode.h"

namespace quillmere {
namespace {

constexpr std::size_t kMaxListingBytes = 32u << 20;
constexpr const char* kPropfind =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<d:propfind xmlns:d=\"DAV:\"><d:prop><d:resourcetype/></d:prop></d:propfind>";

// Lives on request's stack for one transfer. request fills it by position, so the order of the
// fields matters; body and upload are borrowed and must outlast the transfer.
struct Transfer {
    std::string* body;
    std::size_t limit;
    std::string_view upload;
    std::size_t sent = 0;
    const std::atomic<bool>* stop;
    bool tooLarge = false;
};

// Returning fewer bytes than came makes libcurl end the transfer, so a body never grows past its
// limit: with a limit of 10 and 6 bytes held, 4 more are taken but 5 are refused.
std::size_t onData(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    if (t->body->size() + n > t->limit) {
        t->tooLarge = true;
        return 0;
    }
    t->body->append(data, n);
    return n;
}

// Hands out the next piece and moves sent on: 20000 bytes through a 16384-byte buffer go as 16384,
// then 3616, and a further call gives 0, the end of the upload.
std::size_t onUpload(char* buffer, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = std::min(size * count, t->upload.size() - t->sent);
    std::memcpy(buffer, t->upload.data() + t->sent, n);
    t->sent += n;
    return n;
}

// A result other than 0 makes libcurl give up with CURLE_ABORTED_BY_CALLBACK, which faultOfCurl
// reads as Stopped.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* t = static_cast<Transfer*>(user);
    return t->stop && t->stop->load() ? 1 : 0;
}

StorageFault faultOfCurl(CURLcode rc) {
    switch (rc) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
            return StorageFault::Unreachable;
        case CURLE_OPERATION_TIMEDOUT:
            return StorageFault::Slow;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CERTPROBLEM:
            return StorageFault::Certificate;
        case CURLE_ABORTED_BY_CALLBACK:
            return StorageFault::Stopped;
        default:
            return StorageFault::Cut;
    }
}

// Callers take out the statuses they accept first. The default also receives redirects, as request
// does not follow them: a 302 becomes a Server fault.
StorageFault faultOfStatus(long status) {
    switch (status) {
        case 401:
            return StorageFault::Password;
        case 403:
            return StorageFault::Forbidden;
        case 404:
        case 405:
        case 409:
            return StorageFault::Missing;
        case 423:
            return StorageFault::Locked;
        case 507:
            return StorageFault::Full;
        default:
            return StorageFault::Server;
    }
}

bool isLoopback(const std::string& host) {
    return host == "127.0.0.1" || host == "localhost" || host == "[::1]" || host == "::1";
}

// The names in a PROPFIND answer: each href's last part, the folder's own left out.
struct Hrefs {
    std::vector<std::string> names;
    bool inHref = false;
    std::string text;
};

// Servers choose their own namespace prefix, so "d:href", "D:href" and "href" must all compare
// equal to "href".
std::string_view localName(const char* element) {
    const char* colon = std::strrchr(element, ':');
    return colon ? colon + 1 : element;
}

void onStart(GMarkupParseContext*, const char* element, const char**, const char**, void* user,
             GError**) {
    auto* h = static_cast<Hrefs*>(user);
    if (localName(element) == "href") {
        h->inHref = true;
        h->text.clear();
    }
}

// Takes "/dav/Quillmere/journals/a.gz" to "a.gz". Trailing blanks go first, because a folder's
// href followed by a newline would otherwise not end in a slash and would be kept as a file.
void onEnd(GMarkupParseContext*, const char* element, void* user, GError**) {
    auto* h = static_cast<Hrefs*>(user);
    if (localName(element) != "href" || !h->inHref) return;
    h->inHref = false;
    std::string href = h->text;
    while (!href.empty() && (href.back() == ' ' || href.back() == '\n')) href.pop_back();
    if (href.empty() || href.back() == '/') return;  // a folder
    const std::size_t slash = href.rfind('/');
    std::string name = slash == std::string::npos ? href : href.substr(slash + 1);
    if (auto decoded = nimbra::PercentDecoded(name)) h->names.push_back(std::move(*decoded));
}

// The text of one element can arrive in several pieces, for example around a comment, so it is
// appended rather than assigned.
void onText(GMarkupParseContext*, const char* text, gsize size, void* user, GError**) {
    auto* h = static_cast<Hrefs*>(user);
    if (h->inHref) h->text.append(text, size);
}

// The callbacks gather names into h during the parse. The end_parse step catches input that stops
// inside an open element, so a cut listing throws instead of passing for a short one.
std::vector<std::string> hrefNames(const std::string& xml) {
    Hrefs h;
    GMarkupParser parser{onStart, onEnd, onText, nullptr, nullptr};
    GMarkupParseContext* context = g_markup_parse_context_new(&parser, {}, &h, nullptr);
    GError* error = nullptr;
    // The XML declaration and any processing instruction are skipped by the parser itself.
    const gboolean ok = g_markup_parse_context_parse(context, xml.data(),
                                                     static_cast<gssize>(xml.size()), &error) &&
                        g_markup_parse_context_end_parse(context, &error);
    g_markup_parse_context_free(context);
    if (!ok) {
        const std::string why = error ? error->message : "unreadable";
        g_clear_error(&error);
        throw StorageError(StorageFault::Server, "a folder's listing is not XML: " + why);
    }
    return h.names;
}

}  // namespace

std::string checkedWebDavAddress(const std::string& address) {
    std::string a = address;
    while (!a.empty() && (a.back() == ' ' || a.back() == '\t')) a.pop_back();
    while (!a.empty() && (a.front() == ' ' || a.front() == '\t')) a.erase(a.begin());
    const bool https = a.rfind("https://", 0) == 0;
    const bool http = a.rfind("http://", 0) == 0;
    const std::size_t hostStart = https ? 8 : http ? 7 : 0;
    const std::size_t hostEnd = a.find('/', hostStart);
    const std::string authority = hostStart ? a.substr(hostStart, hostEnd - hostStart) : "";
    std::string host = authority;
    if (!host.empty() && host.front() == '[') {
        host = host.substr(0, host.find(']') + 1);
    } else if (host.find(':') != std::string::npos) {
        host = host.substr(0, host.find(':'));
    }
    // The "@" is looked for in the authority alone, so one in the path is allowed. A query or
    // fragment would swallow the folder names appended later.
    if (!hostStart || host.empty() || authority.find('@') != std::string::npos ||
        a.find_first_of("?# \t\r\n") != std::string::npos)
        throw StorageError(StorageFault::Refused, "not a WebDAV address");
    if (http && !isLoopback(host))
        throw StorageError(StorageFault::Refused, "plain http to another computer");
    if (a.back() != '/') a += '/';
    return a;
}

WebDavStorage::WebDavStorage(WebDavAccount account, const std::atomic<bool>* stop,
                             std::chrono::seconds stall)
    : account_(std::move(account)), stop_(stop), stall_(stall) {
    // curl_global_init is for the whole process, so storages made later, on whatever thread, share
    // the first call.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    root_ = checkedWebDavAddress(account_.address);
    journals_ = root_ + "Quillmere/journals/";
    curl_ = curl_easy_init();
}

WebDavStorage::~WebDavStorage() {
    if (curl_) curl_easy_cleanup(static_cast<CURL*>(curl_));
    // The password is not left in freed memory.
    std::fill(account_.password.begin(), account_.password.end(), '\0');
}

WebDavStorage::Response WebDavStorage::request(const std::string& method, const std::string& url,
                                               std::string_view body,
                                               const std::vector<std::string>& headers,
                                               std::size_t limit) {
    // Checked before the work begins, as the progress callback can only end a transfer already
    // running.
    if (stop_ && stop_->load()) throw StorageError(StorageFault::Stopped, "closing");
    CURL* c = static_cast<CURL*>(curl_);
    if (!c) throw StorageError(StorageFault::Server, "no HTTP handle");
    // Clears the options of the last request, such as its upload mode and its pointers to a
    // finished Transfer, but keeps the open connection.
    curl_easy_reset(c);
    Response response;
    Transfer t{&response.body, limit, body, 0, stop_};
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https,http");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, "Quillmere");
    curl_easy_setopt(c, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
    curl_easy_setopt(c, CURLOPT_USERNAME, account_.account.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, account_.password.c_str());
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // The usual override of the system's certificates, for a server of one's own.
    if (const char* ca = std::getenv("SSL_CERT_FILE"); ca && *ca)
        curl_easy_setopt(c, CURLOPT_CAINFO, ca);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 15L);
    // A stalled transfer ends; a slow but moving one goes on.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(stall_.count()));
    curl_easy_setopt(c, CURLOPT_TIMEOUT, 600L);
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method.c_str());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onData);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    // Progress calls are off by default; without this onProgress would not run and stop could not
    // end a transfer under way.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    if (method == "PUT") {
        curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(c, CURLOPT_READFUNCTION, onUpload);
        curl_easy_setopt(c, CURLOPT_READDATA, &t);
        curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(body.size()));
    } else if (!body.empty()) {
        // libcurl keeps this pointer without copying, so body must live until the transfer ends;
        // the explicit size means it needs no terminating zero. The method set above still
        // replaces the POST this option implies.
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    }
    curl_slist* list = nullptr;
    for (const std::string& h : headers) list = curl_slist_append(list, h.c_str());
    list = curl_slist_append(list, "Expect:");  // no wait for a 100 before every upload
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, list);
    const CURLcode rc = curl_easy_perform(c);
    curl_slist_free_all(list);
    ++requests;
    if (method == "PUT") bytesSent += static_cast<std::int64_t>(t.sent);
    // Tested before rc, because onData's refusal arrives as a write error, which faultOfCurl would
    // call Cut.
    if (t.tooLarge) throw StorageError(StorageFault::Server, "an answer too large: " + url);
    if (rc != CURLE_OK)
        throw StorageError(faultOfCurl(rc), method + " " + url + ": " + curl_easy_strerror(rc));
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
    return response;
}

std::vector<std::string> WebDavStorage::list() {
    const Response r =
        request("PROPFIND", journals_, kPropfind,
                {"Depth: 1", "Content-Type: application/xml; charset=utf-8"}, kMaxListingBytes);
    if (r.status == 404) return {};  // nothing sent yet by any computer
    if (r.status != 207)
        throw StorageError(faultOfStatus(r.status),
                           "PROPFIND " + journals_ + ": " + std::to_string(r.status));
    return hrefNames(r.body);
}

std::string WebDavStorage::get(const std::string& name, std::size_t limit) {
    Response r = request("GET", journals_ + name, {}, {}, limit);
    if (r.status != 200)
        throw StorageError(faultOfStatus(r.status),
                           "GET " + name + ": " + std::to_string(r.status));
    return std::move(r.body);
}

// Goes from the outer folder to the inner, since MKCOL under a missing parent fails. A 405 must be
// let through before faultOfStatus, which would call it Missing.
void WebDavStorage::makeFolders() {
    for (const std::string& folder : {root_ + "Quillmere/", journals_}) {
        const Response r = request("MKCOL", folder, {}, {}, 1 << 16);
        // 405: it is there already.
        if (r.status != 201 && r.status != 405 && r.status != 200)
            throw StorageError(faultOfStatus(r.status),
                               "MKCOL " + folder + ": " + std::to_string(r.status));
    }
}

void WebDavStorage::put(const std::string& name, const std::string& temporary,
                        std::string_view bytes) {
    const std::string tmp = journals_ + temporary;
    Response r = request("PUT", tmp, bytes, {"Content-Type: application/gzip"}, 1 << 16);
    // Folders are made only when the upload shows they are missing: an ordinary put costs two
    // requests, one that makes the folders five. The second PUT is not retried.
    if (r.status == 409 || r.status == 404) {
        makeFolders();
        r = request("PUT", tmp, bytes, {"Content-Type: application/gzip"}, 1 << 16);
    }
    if (r.status != 201 && r.status != 204 && r.status != 200)
        throw StorageError(faultOfStatus(r.status),
                           "PUT " + temporary + ": " + std::to_string(r.status));
    // With "Overwrite: F" the server answers 412 when the name is taken, and put throws instead of
    // replacing the file.
    r = request("MOVE", tmp, {}, {"Destination: " + journals_ + name, "Overwrite: F"}, 1 << 16);
    if (r.status != 201 && r.status != 204) {
        const StorageFault fault = r.status == 412 ? StorageFault::Server : faultOfStatus(r.status);
        throw StorageError(fault, "MOVE " + name + ": " + std::to_string(r.status));
    }
}

void WebDavStorage::remove(const std::string& name) {
    const Response r = request("DELETE", journals_ + name, {}, {}, 1 << 16);
    // A 404 counts as success, so removing a file that is already gone is no error.
    if (r.status != 204 && r.status != 200 && r.status != 404)
        throw StorageError(faultOfStatus(r.status),
                           "DELETE " + name + ": " + std::to_string(r.status));
}

}  // namespace quillmere
