// A journal: what one installation did between two syncs, the only kind of file sync writes.
// Each is written once by the installation it names and never changed; a computer reads the
// others' journals it has not read yet. It is a file format: gzip-compressed JSON,
//   {"format": 1, "device": id, "name": its name, "number": n, "written": seconds,
//    "sent": {"seq", "legacyId", "takeback"}: how far its changes had gone out with it,
//    "answers": [[seq, at, word, book, action, quality, wrongKeys, hints, elapsedMs, mode,
//                 interval, ease, clean, rating, accuracy, slot, claim], ...],
//    "takebacks": [[device, seq], ...],
//    "settings": [[key, value as JSON text, at, device], ...],
//    "lists": [[file name, text], ...]: the learner's own lists added or changed there,
//    "recordings": its recordings by name and hash, when they changed, as JSON text:
//                  {"index": {word: file}, "voices": {voice: {word: file}}}, each file named by
//                  its content; never the audio}
// A reader of format 1 leaves a journal of a later format alone, unread, and says so.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "history/study_history.h"
#include "sync/sync_state.h"

namespace quillmere {

inline constexpr int kJournalFormat = 1;
// A journal holds at most this many answers (a first sync of a heavy history is cut into
// several), and is read only within these sizes.
inline constexpr std::size_t kJournalAnswers = 100'000;
inline constexpr std::size_t kMaxJournalEntries = 200'000;
inline constexpr std::size_t kMaxJournalBytes = 64u << 20;  // as stored
inline constexpr std::size_t kMaxJournalText = 96u << 20;   // once uncompressed

// One of the learner's own word lists, as a journal carries it.
struct SharedList {
    std::string file;
    std::string text;
};
inline constexpr std::size_t kMaxSharedListBytes = 10u << 20;
inline constexpr std::size_t kMaxSharedListsBytes = 24u << 20;  // in one journal

struct Journal {
    int format = kJournalFormat;
    std::string device;
    std::string name;
    std::int64_t number = 0;
    std::int64_t written = 0;
    SyncSent sent;  // seq, legacyId and takeback
    std::vector<Answer> answers;
    std::vector<Takeback> takebacks;
    std::vector<SettingChange> settings;
    std::vector<SharedList> lists;
    std::string recordings;  // empty: not changed
};
inline constexpr std::size_t kMaxRecordingsIndexBytes = 4u << 20;

// What sync sends of this installation besides its history: its own lists and the index of
// its recordings, as they are now.
struct SyncLocal {
    std::vector<SharedList> lists;
    std::string recordingsIndex;
};

// The content's hash that tells one list from another, whatever its name.
std::string listHash(std::string_view text);

// A journal that cannot be read: damaged, not one, or of a later format (`newer`).
class JournalError : public std::runtime_error {
  public:
    JournalError(const std::string& why, bool newer = false)
        : std::runtime_error(why), newer(newer) {}
    bool newer;
};

std::string encodeJournal(const Journal& journal);
// Every entry is checked as a backup's answers are; one that fails is left out and counted in
// `skipped`. Throws JournalError for a file that is not a journal at all.
Journal decodeJournal(std::string_view bytes, std::size_t maxWordBytes, std::int64_t& skipped);

// "<device>.<number>.journal.gz"; any other name in the folder is no journal.
std::string journalName(const std::string& device, std::int64_t number);
bool parseJournalName(std::string_view name, std::string& device, std::int64_t& number);
// The temporary name a journal is uploaded under before it is moved into place, and whether a
// name is one of `device`'s.
std::string uploadName(const std::string& device, std::int64_t number);
bool isUploadOf(std::string_view name, const std::string& device);

// gzip, and its inverse bounded to `limit` bytes (nothing over it: a zip bomb).
std::string gzipBytes(std::string_view bytes);
std::optional<std::string> gunzipBytes(std::string_view bytes, std::size_t limit);

}  // namespace quillmere
