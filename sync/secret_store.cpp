/*
 * Keeps, finds and deletes a password through libsecret's blocking calls, filed under an address
 * and an account. Storing, looking up and clearing pass the same schema and the same two
 * attributes, which is how a later call finds what an earlier one stored. Only storing says why it
 * failed; a failed lookup looks the same as no password.
 */
#include "sync/secret_store.h"

#include <libsecret/secret.h>

#include <cstdlib>

namespace quillmere {
namespace {

const SecretSchema* schema() {
    // The schema's name is matched too, so renaming it would leave passwords already stored
    // unfound. The entry with the null name ends the attribute list.
    static const SecretSchema s = {"org.quillmere.Quillmere.WebDav",
                                   SECRET_SCHEMA_NONE,
                                   {{"address", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                    {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                    {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                   0,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr};
    return &s;
}

}  // namespace

bool secretStoreAvailable() {
    // Without a session bus libsecret would try to start one, and may wait for it.
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // Unset and empty both count as no bus. A bus without a secret service passes here and shows
    // up as an error from the call itself.
    return bus && *bus;
}

bool storeSecret(const SecretKey& key, const std::string& password, std::string& why) {
    if (!secretStoreAvailable()) {
        why = "no session bus";
        return false;
    }
    GError* error = nullptr;
    const std::string label = "Quillmere 同步（" + key.account + "）";
    // The attributes are variadic name and value pairs that the last nullptr must end, and their
    // names must be those in the schema. Storing again under the same pair replaces the password.
    const gboolean ok = secret_password_store_sync(
        schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), password.c_str(), nullptr, &error,
        "address", key.address.c_str(), "account", key.account.c_str(), nullptr);
    if (!ok) {
        why = error ? error->message : "not kept";
        g_clear_error(&error);
    }
    return ok;
}

std::optional<std::string> lookUpSecret(const SecretKey& key) {
    if (!secretStoreAvailable()) return std::nullopt;
    GError* error = nullptr;
    gchar* found =
        secret_password_lookup_sync(schema(), nullptr, &error, "address", key.address.c_str(),
                                    "account", key.account.c_str(), nullptr);
    g_clear_error(&error);
    if (!found) return std::nullopt;
    std::string password(found);
    // Freed with libsecret's own function, after the copy is made, since it also wipes the memory.
    secret_password_free(found);
    return password;
}

void clearSecret(const SecretKey& key) {
    if (!secretStoreAvailable()) return;
    GError* error = nullptr;
    secret_password_clear_sync(schema(), nullptr, &error, "address", key.address.c_str(), "account",
                               key.account.c_str(), nullptr);
    g_clear_error(&error);
}

}  // namespace quillmere
