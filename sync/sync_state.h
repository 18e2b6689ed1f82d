// What this installation knows of sync, kept in sync.json beside words.json: its own id and
// name, where it syncs to (never the password), how far its own changes have been sent, how
// far each other computer's have been read, and the last sync's outcome.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace quillmere {

inline constexpr const char* kSyncStateName = "sync.json";
inline constexpr int kSyncStateFormat = 1;

// Where the journals are kept: a WebDAV folder, or a folder of this computer's that another
// program (a sync client, a USB stick) carries.
struct SyncTarget {
    std::string kind;  // "webdav", "folder"; empty: sync is off
    std::string address;
    std::string account;
    std::string folder;
    bool operator==(const SyncTarget&) const = default;
};

// How far this installation's own changes have gone out.
struct SyncSent {
    std::int64_t seq = 0;       // its answers, by their count here
    std::int64_t legacyId = 0;  // its answers from before origins were kept, by row id
    std::int64_t takeback = 0;  // the takebacks table's row
    std::map<std::string, std::int64_t> settings;  // each setting's change sent, by its time
    std::int64_t journal = 1;                      // the number of its next journal
    std::string recordings;  // the hash of its recordings\' index as last sent
};

struct SyncOutcome {
    std::int64_t at = 0;  // seconds since the epoch; 0: never
    bool ok = false;
    std::string error;  // in Chinese, for the learner
    std::int64_t received = 0;
    std::int64_t sent = 0;
    std::vector<std::string> from;   // the computers' names answers came from
    std::vector<std::string> newer;  // computers whose newer journals were left alone
};

struct SyncState {
    std::string device;  // this installation's id
    std::string name;    // and its name, as other computers show it
    SyncTarget target;
    SyncSent sent;
    std::map<std::string, std::int64_t> seen;  // each other computer's last journal read
    std::map<std::string, std::string> names;  // each other computer's name
    SyncOutcome last;
    // Words whose answers a sync changed, until their records are made again here: a stop
    // before that leaves them for the next sync.
    std::vector<std::string> replay;
    // The content hashes of the own lists sent from here or received: none is sent again.
    std::vector<std::string> lists;

    // The state in `folder`, a new one (a new id, this computer's name) when there is none or
    // it cannot be read (then kept aside); saved when new.
    static SyncState load(const std::filesystem::path& folder);
    // Written whole, atomically; false when it could not be.
    bool save(const std::filesystem::path& folder) const;
};

// A new id: 32 hexadecimal digits from the system's randomness.
std::string newDeviceId();
// This computer's name as the desktop knows it.
std::string thisComputerName();

}  // namespace quillmere
