// One sync: the other computers' new journals read into the history, then this installation's
// changes sent as a journal of its own. The learner's records are made again afterwards from
// the words whose answers changed (record_replay), by the caller.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "history/study_history.h"
#include "sync/journal.h"
#include "sync/sync_state.h"
#include "sync/sync_storage.h"

namespace quillmere {

struct SyncPassResult {
    std::int64_t received = 0;       // answers new here
    std::int64_t takenBack = 0;      // answers taken back on another computer
    std::int64_t sent = 0;           // answers sent
    std::int64_t skipped = 0;        // entries of other computers' journals left out as unsound
    std::vector<std::string> words;  // whose answers changed here, once each
    std::set<std::string> from;      // names of the computers answers came from
    std::set<std::string> newer;     // names of those whose journals are of a later format
    std::vector<std::string> unreadable;  // journals that are none, passed over
    // Own lists of the other computers', new here: with the name of the computer they came from.
    struct List {
        SharedList list;
        std::string from;
    };
    std::vector<List> lists;
    std::vector<std::string> recordingIndexes;  // other computers' recordings, by name and hash
};

// Throws StorageError when the storage fails; what was read or sent before stays, and
// `saveState` has been called after each journal so that nothing is read or sent twice.
// `maxWordBytes`: the longest word an answer may carry; `local`: the learner's own lists here
// now (those not sent or received before go out) and the recordings' index (sent when it
// changed).
SyncPassResult runSyncPass(SyncStorage& storage, StudyHistory& history, SyncState& state,
                           std::int64_t now, std::size_t maxWordBytes, const SyncLocal& local,
                           const std::function<void()>& saveState);

}  // namespace quillmere
