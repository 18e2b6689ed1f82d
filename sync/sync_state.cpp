/*
 * Reads and writes sync.json, and makes the id and name that a new installation starts with.
 * Loading first checks the format and the device id, then takes the rest field by field, so that a
 * single field of the wrong type or length mostly falls back to its default without costing the
 * others. Text that does not parse or fails those first checks is moved aside and a fresh state is
 * begun. Saving writes the same keys that loading looks for, so a field added to one must be added
 * to the other.
 */
#include "sync/sync_state.h"

#include <sys/random.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "base/boot_log.h"
#include "base/file_io.h"
#include "base/json_read.h"
#include "history/answer_rules.h"
#include "progress/progress_file.h"

namespace quillmere {
namespace {

using Json = nlohmann::json;

constexpr std::size_t kMaxStateBytes = 4u << 20;
constexpr std::size_t kMaxNameBytes = 64;

// A missing key, a value that is not a string and a text over the limit all give an empty string;
// a long text is dropped whole, not cut.
std::string textOf(const Json& j, const char* key, std::size_t maxBytes = 2048) {
    const auto it = j.find(key);
    if (it == j.end() || !it->is_string()) return {};
    std::string s = it->get<std::string>();
    return s.size() <= maxBytes ? s : std::string();
}

// Gives 0 for a missing key or a value that is not an integer, so callers cannot tell these from a
// stored 0.
std::int64_t numberOf(const Json& j, const char* key) {
    const auto it = j.find(key);
    return it != j.end() && it->is_number_integer() ? it->get<std::int64_t>() : 0;
}

// `read` is handed the map, the key and the value, and decides itself whether to add the entry.
// Keys over 64 bytes never reach it.
template <typename Value, typename Read>
std::map<std::string, Value> mapOf(const Json& j, const char* key, Read&& read) {
    std::map<std::string, Value> out;
    const auto it = j.find(key);
    if (it == j.end() || !it->is_object()) return out;
    for (const auto& [k, v] : it->items()) {
        if (k.size() <= 64) read(out, k, v);
    }
    return out;
}

}  // namespace

std::string newDeviceId() {
    unsigned char bytes[16] = {};
    std::size_t got = 0;
    // getrandom may give fewer bytes than asked for or be interrupted by a signal, so it is called
    // until all 16 are filled.
    while (got < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n > 0) got += static_cast<std::size_t>(n);
    }
    static const char* const kHex = "0123456789abcdef";
    std::string id;
    for (const unsigned char b : bytes) {
        // The high half of the byte comes first: 0x3f becomes "3f", and 16 bytes make 32 digits.
        id += kHex[b >> 4];
        id += kHex[b & 15];
    }
    return id;
}

std::string thisComputerName() {
    char host[256] = {};
    // One byte less than the buffer is offered, so the last stays zero and ends the string even if
    // the name is cut short.
    if (::gethostname(host, sizeof host - 1) != 0 || !host[0]) return "这台电脑";
    std::string name(host);
    // Cut to the length load accepts; a longer name would be read back as empty.
    return name.substr(0, kMaxNameBytes);
}

SyncState SyncState::load(const std::filesystem::path& folder) {
    const std::filesystem::path file = folder / kSyncStateName;
    SyncState state;
    std::string text;
    std::error_code ec;
    const bool present = std::filesystem::exists(file, ec);
    // Asks for one byte over the limit, so that a file too large can be told from one exactly at
    // the limit.
    if (present && nimbra::ReadFileHead(file, kMaxStateBytes + 1, text) &&
        text.size() <= kMaxStateBytes) {
        try {
            const Json j = nimbra::ParseJson(text);
            // A file without a format counts as 0 and is read; one of a later format is not, and
            // is moved aside below.
            if (j.is_object() && numberOf(j, "format") <= kSyncStateFormat &&
                isDeviceId(textOf(j, "device"))) {
                state.device = textOf(j, "device");
                state.name = textOf(j, "name", kMaxNameBytes);
                if (const auto t = j.find("target"); t != j.end() && t->is_object()) {
                    state.target.kind = textOf(*t, "kind");
                    state.target.address = textOf(*t, "address");
                    state.target.account = textOf(*t, "account");
                    state.target.folder = textOf(*t, "folder");
                    // An unknown kind clears the address, account and folder with it, which leaves
                    // sync off.
                    if (state.target.kind != "webdav" && state.target.kind != "folder")
                        state.target = {};
                }
                if (const auto s = j.find("sent"); s != j.end() && s->is_object()) {
                    state.sent.seq = numberOf(*s, "seq");
                    state.sent.legacyId = numberOf(*s, "legacyId");
                    state.sent.takeback = numberOf(*s, "takeback");
                    // Journal numbers begin at 1, so a missing or smaller number is raised to it.
                    state.sent.journal = std::max<std::int64_t>(1, numberOf(*s, "journal"));
                    state.sent.recordings = textOf(*s, "recordings", 128);
                    // A setting whose entry is dropped here counts as not yet sent, and
                    // runSyncPass sends its change again.
                    state.sent.settings = mapOf<std::int64_t>(
                        *s, "settings", [](auto& out, const std::string& k, const Json& v) {
                            if (v.is_number_integer()) out[k] = v.get<std::int64_t>();
                        });
                }
                // A computer without an entry counts as read up to 0, so its journals are read
                // again from the first.
                state.seen = mapOf<std::int64_t>(
                    j, "seen", [](auto& out, const std::string& k, const Json& v) {
                        if (isDeviceId(k) && v.is_number_integer()) out[k] = v.get<std::int64_t>();
                    });
                state.names = mapOf<std::string>(
                    j, "names", [](auto& out, const std::string& k, const Json& v) {
                        if (isDeviceId(k) && v.is_string() && v.get<std::string>().size() <= 64)
                            out[k] = v.get<std::string>();
                    });
                if (const auto l = j.find("last"); l != j.end() && l->is_object()) {
                    state.last.at = numberOf(*l, "at");
                    state.last.ok = l->value("ok", false) == true;
                    state.last.error = textOf(*l, "error");
                    state.last.received = numberOf(*l, "received");
                    state.last.sent = numberOf(*l, "sent");
                    for (const char* key : {"from", "newer"}) {
                        const auto list = l->find(key);
                        if (list == l->end() || !list->is_array()) continue;
                        for (const Json& v : *list) {
                            // The key's first letter picks the list to fill: "from" goes to
                            // last.from, "newer" to last.newer.
                            if (v.is_string() && v.get<std::string>().size() <= 64)
                                (key[0] == 'f' ? state.last.from : state.last.newer)
                                    .push_back(v.get<std::string>());
                        }
                    }
                }
                for (auto [key, into] :
                     {std::pair{"replay", &state.replay}, std::pair{"lists", &state.lists}}) {
                    const auto r = j.find(key);
                    if (r == j.end() || !r->is_array()) continue;
                    for (const Json& v : *r) {
                        if (v.is_string() && v.get<std::string>().size() <= 256)
                            into->push_back(v.get<std::string>());
                    }
                }
                if (state.name.empty()) state.name = thisComputerName();
                return state;
            }
        } catch (const std::exception&) {
        }
        // Reached both by an exception and by a file that parsed but failed the checks. The old
        // file must be moved before the save below, which writes to the same path.
        nimbra::WriteBootLog("sync: sync.json unreadable, kept aside; a new one begun");
        nimbra::MoveAsideNumbered(file);
    }
    // An exception may have left some fields filled already; starting over keeps the old id's
    // marks from passing to the new one.
    state = SyncState{};
    state.device = newDeviceId();
    state.name = thisComputerName();
    // A failed write is only logged: the state still serves this run, but its id is not on disk
    // for the next load.
    if (!state.save(folder)) nimbra::WriteBootLog("sync: cannot write sync.json");
    return state;
}

bool SyncState::save(const std::filesystem::path& folder) const {
    Json j = {{"format", kSyncStateFormat},
              {"device", device},
              {"name", name},
              {"target",
               {{"kind", target.kind},
                {"address", target.address},
                {"account", target.account},
                {"folder", target.folder}}},
              {"sent",
               {{"seq", sent.seq},
                {"legacyId", sent.legacyId},
                {"takeback", sent.takeback},
                {"settings", sent.settings},
                {"journal", sent.journal},
                {"recordings", sent.recordings}}},
              {"seen", seen},
              {"names", names},
              {"replay", replay},
              {"lists", lists},
              {"last",
               {{"at", last.at},
                {"ok", last.ok},
                {"error", last.error},
                {"received", last.received},
                {"sent", last.sent},
                {"from", last.from},
                {"newer", last.newer}}}};
    // The file is replaced as a whole, so a stop midway does not leave half a state for load to
    // reject.
    return writeFileAtomically(folder / kSyncStateName, j.dump(1));
}

}  // namespace quillmere
