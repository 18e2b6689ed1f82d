// Journals on a WebDAV server (坚果云, Nextcloud, a NAS), through libcurl: HTTPS with the
// server's certificate verified (plain HTTP only to this computer itself), basic
// authentication, no redirects followed (they could carry the password elsewhere). Folders are
// made one level at a time: some servers make no parent folder.
#pragma once

#include <atomic>
#include <chrono>
#include <string>

#include "sync/sync_storage.h"

namespace quillmere {

struct WebDavAccount {
    std::string address;  // the WebDAV root, e.g. https://dav.jianguoyun.com/dav/
    std::string account;
    std::string password;
};

// The address as it is used: trimmed, ending in "/"; throws StorageError (Refused) for one that
// is not https (or http to this computer), or carries a user name, a query or a fragment.
std::string checkedWebDavAddress(const std::string& address);

class WebDavStorage : public SyncStorage {
  public:
    // `stop`: while true, every request ends at once (the program is closing). `stall`: a
    // transfer that moves nothing for this long ends.
    WebDavStorage(WebDavAccount account, const std::atomic<bool>* stop = nullptr,
                  std::chrono::seconds stall = std::chrono::seconds(30));
    ~WebDavStorage() override;
    WebDavStorage(const WebDavStorage&) = delete;
    WebDavStorage& operator=(const WebDavStorage&) = delete;

    std::vector<std::string> list() override;
    std::string get(const std::string& name, std::size_t limit) override;
    void put(const std::string& name, const std::string& temporary,
             std::string_view bytes) override;
    void remove(const std::string& name) override;

    struct Response {
        long status = 0;
        std::string body;
    };

  private:
    Response request(const std::string& method, const std::string& url, std::string_view body,
                     const std::vector<std::string>& headers, std::size_t limit);
    void makeFolders();

    WebDavAccount account_;
    std::string root_;      // the checked address
    std::string journals_;  // root_ + "Quillmere/journals/"
    const std::atomic<bool>* stop_;
    std::chrono::seconds stall_;
    void* curl_ = nullptr;  // one handle: its connection is kept between requests
};

}  // namespace quillmere
