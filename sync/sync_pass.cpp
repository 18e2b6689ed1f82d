#include "sync/sync_pass.h"

#include <algorithm>
#include <map>

#include "base/boot_log.h"
#include "sync/journal.h"

namespace quillmere {
namespace {

// Merged in transactions this large: an answer given meanwhile waits at most one of them.
constexpr std::size_t kMergeChunk = 2000;
// A journal this large (a first sync) leaves the summaries to one pass over all the answers
// at the end: kept answer by answer, they cost far more.
constexpr std::size_t kBulkAnswers = 20'000;

void merge(StudyHistory& history, const Journal& j, SyncPassResult& result,
           std::set<std::string>& words, bool& resummarize) {
    const bool bulk = j.answers.size() >= kBulkAnswers;
    if (bulk && !resummarize) history.widenCache(64);
    resummarize = resummarize || bulk;
    Merged merged;
    // A first sync's parts are larger: fewer commits, each still short.
    const std::size_t chunk = bulk ? 10 * kMergeChunk : kMergeChunk;
    for (std::size_t i = 0; i < j.answers.size() || i == 0; i += chunk) {
        const auto begin = j.answers.begin() + static_cast<std::ptrdiff_t>(i);
        const auto end =
            j.answers.begin() + static_cast<std::ptrdiff_t>(std::min(j.answers.size(), i + chunk));
        const std::vector<Answer> part(begin, end);
        const bool last = i + chunk >= j.answers.size();
        if (!history.merge(part, last ? j.takebacks : std::vector<Takeback>{}, merged, !bulk))
            throw std::runtime_error("history: " + history.error());
    }
    result.received += merged.added;
    result.takenBack += merged.takenBack;
    words.insert(merged.words.begin(), merged.words.end());
    if (merged.added > 0 || merged.takenBack > 0) result.from.insert(j.name);
}

// A setting's change on another computer wins over this one's when it is later (by the clock
// of each), ties going to the higher id; it is kept with the history, and the caller applies it.
void takeSettings(StudyHistory& history, const Journal& j) {
    std::map<std::string, SettingChange> local;
    for (SettingChange& c : history.settingChanges()) local[c.key] = std::move(c);
    for (const SettingChange& c : j.settings) {
        const auto it = local.find(c.key);
        const bool later = it == local.end() || c.at > it->second.at ||
                           (c.at == it->second.at && c.device > it->second.device);
        if (later && history.noteSettingChange(c)) local[c.key] = c;
    }
}

}  // namespace

SyncPassResult runSyncPass(SyncStorage& storage, StudyHistory& history, SyncState& state,
                           std::int64_t now, std::size_t maxWordBytes, const SyncLocal& local,
                           const std::function<void()>& saveState) {
    const std::vector<SharedList>& ownLists = local.lists;
    std::set<std::string> knownLists(state.lists.begin(), state.lists.end());
    const auto knowList = [&](const std::string& hash) {
        if (knownLists.insert(hash).second) state.lists.push_back(hash);
    };
    SyncPassResult result;
    std::map<std::string, std::vector<std::int64_t>> journals;  // by device, each's numbers
    std::vector<std::string> ownUploads;
    for (const std::string& name : storage.list()) {
        std::string device;
        std::int64_t number = 0;
        if (parseJournalName(name, device, number)) {
            journals[device].push_back(number);
        } else if (isUploadOf(name, state.device)) {
            ownUploads.push_back(name);
        }
    }
    // A stop after a journal of ours was in place but before it was noted: its marks are taken
    // from it, so that the next one follows it and nothing is sent twice under two numbers.
    if (auto own = journals.find(state.device); own != journals.end()) {
        const std::int64_t last = *std::max_element(own->second.begin(), own->second.end());
        if (last >= state.sent.journal) {
            std::int64_t skipped = 0;
            const Journal mine =
                decodeJournal(storage.get(journalName(state.device, last), kMaxJournalBytes),
                              maxWordBytes, skipped);
            state.sent.seq = std::max(state.sent.seq, mine.sent.seq);
            state.sent.legacyId = std::max(state.sent.legacyId, mine.sent.legacyId);
            state.sent.takeback = std::max(state.sent.takeback, mine.sent.takeback);
            for (const SettingChange& c : mine.settings) state.sent.settings[c.key] = c.at;
            state.sent.journal = last + 1;
            saveState();
        }
        journals.erase(own);
    }
    // Half-sent files of ours that a cut connection or a stop left behind.
    for (const std::string& name : ownUploads) storage.remove(name);

    std::set<std::string> words;
    bool resummarize = false;
    for (auto& [device, numbers] : journals) {
        std::sort(numbers.begin(), numbers.end());
        for (const std::int64_t number : numbers) {
            if (number <= state.seen[device]) continue;
            const std::string name = journalName(device, number);
            std::int64_t skipped = 0;
            try {
                const Journal j =
                    decodeJournal(storage.get(name, kMaxJournalBytes), maxWordBytes, skipped);
                if (j.device != device || j.number != number)
                    throw JournalError("named for another journal");
                merge(history, j, result, words, resummarize);
                takeSettings(history, j);
                for (const SharedList& l : j.lists) {
                    const std::string hash = listHash(l.text);
                    if (knownLists.count(hash)) continue;
                    knowList(hash);
                    result.lists.push_back({l, j.name.empty() ? device : j.name});
                }
                if (!j.recordings.empty()) result.recordingIndexes.push_back(j.recordings);
                if (!j.name.empty()) state.names[device] = j.name;
            } catch (const JournalError& e) {
                if (e.newer) {
                    // Left for a version that reads it; nothing after it is read either.
                    result.newer.insert(state.names.count(device) ? state.names[device] : device);
                    break;
                }
                nimbra::WriteBootLog("sync: " + name + " passed over: " + e.what());
                result.unreadable.push_back(name);
            }
            result.skipped += skipped;
            state.seen[device] = number;
            saveState();
        }
    }
    result.words.assign(words.begin(), words.end());
    if (resummarize && !history.resummarize())
        throw std::runtime_error("history: " + history.error());

    // This installation's changes: as many journals as a heavy history needs, one otherwise.
    std::map<std::string, SettingChange> ownSettings;
    for (SettingChange& c : history.settingChanges()) {
        const auto sent = state.sent.settings.find(c.key);
        if (c.device == state.device && (sent == state.sent.settings.end() || sent->second != c.at))
            ownSettings[c.key] = std::move(c);
    }
    std::vector<SharedList> listsOut;
    std::size_t listBytes = 0;
    for (const SharedList& l : ownLists) {
        if (knownLists.count(listHash(l.text)) || l.text.size() > kMaxSharedListBytes) continue;
        if (listBytes + l.text.size() > kMaxSharedListsBytes) break;  // the rest next time
        listBytes += l.text.size();
        listsOut.push_back(l);
    }
    for (;;) {
        Journal j;
        j.device = state.device;
        j.name = state.name;
        j.number = state.sent.journal;
        j.written = now;
        std::int64_t legacyId = state.sent.legacyId, takeback = state.sent.takeback;
        j.answers =
            history.ownAnswersAfter(state.sent.seq, state.sent.legacyId, kJournalAnswers, legacyId);
        j.takebacks = history.ownTakebacksAfter(state.sent.takeback, takeback);
        for (auto& [key, c] : ownSettings) j.settings.push_back(c);
        j.lists = std::move(listsOut);
        listsOut.clear();
        const std::string recordingsHash =
            local.recordingsIndex.empty() ? "" : listHash(local.recordingsIndex);
        if (recordingsHash != state.sent.recordings) j.recordings = local.recordingsIndex;
        if (j.answers.empty() && j.takebacks.empty() && j.settings.empty() && j.lists.empty() &&
            j.recordings.empty())
            break;
        j.sent = state.sent;
        j.sent.legacyId = legacyId;
        j.sent.takeback = takeback;
        for (const Answer& a : j.answers) j.sent.seq = std::max(j.sent.seq, a.seq);
        storage.put(journalName(j.device, j.number), uploadName(j.device, j.number),
                    encodeJournal(j));
        state.sent.seq = j.sent.seq;
        state.sent.legacyId = legacyId;
        state.sent.takeback = takeback;
        for (const SettingChange& c : j.settings) state.sent.settings[c.key] = c.at;
        for (const SharedList& l : j.lists) knowList(listHash(l.text));
        if (!j.recordings.empty()) state.sent.recordings = recordingsHash;
        ++state.sent.journal;
        saveState();
        result.sent += static_cast<std::int64_t>(j.answers.size());
        ownSettings.clear();
        if (j.answers.size() < kJournalAnswers) break;
    }
    return result;
}

}  // namespace quillmere
