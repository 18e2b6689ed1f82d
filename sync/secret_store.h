// The WebDAV password, kept in the desktop's secret store (the Secret Service, through
// libsecret), under the address and account it belongs to: never in a file of ours, never in
// a backup, never in the boot log. Without a secret store it is kept for this session only.
#pragma once

#include <optional>
#include <string>

namespace quillmere {

struct SecretKey {
    std::string address;
    std::string account;
};

// Whether the desktop has a secret store this program can reach.
bool secretStoreAvailable();
// True when kept there; false (with `why`) when it could not be.
bool storeSecret(const SecretKey& key, const std::string& password, std::string& why);
// The password kept, if any.
std::optional<std::string> lookUpSecret(const SecretKey& key);
void clearSecret(const SecretKey& key);

}  // namespace quillmere
