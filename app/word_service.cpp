#include "app/word_service.h"

#include "base/boot_log.h"
#include "base/file_io.h"

namespace quillmere {

WordService::WordService(nimbra::MemoryFiles& files, ProgressFile::PathFn progressPath, Clock clock)
    : records_(std::move(progressPath), std::move(clock)),
      library_(files, records_.progressPath().parent_path() / "books"),
      session_(library_, records_),
      recordings_(records_.progressPath().parent_path() / "recordings"),
      sync_(records_.progressPath().parent_path(), records_.historyPath()) {}

bool WordService::takeSynced() {
    const std::optional<SyncInbox> inbox = sync_.take();
    bool lists = false;
    if (inbox) {
        for (const auto& [list, from] : inbox->lists) {
            try {
                lists = !library_.addSyncedList({list.file, list.text}, from).empty() || lists;
            } catch (const std::exception& e) {
                nimbra::WriteBootLog("sync: a list from " + from + " not kept: " + e.what());
            }
        }
    }
    // Another computer's recordings: known here where this store holds the same file.
    bool recordings = false;
    for (const std::string& text : inbox ? inbox->recordingIndexes : std::vector<std::string>{}) {
        const nlohmann::json both = nlohmann::json::parse(text, nullptr, false);
        if (!both.is_object()) continue;
        if (const auto it = both.find("index"); it != both.end())
            recordings = recordings_.merge(it->dump()) || recordings;
        if (const auto it = both.find("voices"); it != both.end())
            recordings = recordings_.mergeVoices(it->dump()) || recordings;
    }
    if (recordings && !recordings_.write()) nimbra::WriteBootLog("sync: recordings index not kept");
    const bool records = inbox && records_.takeSynced(*inbox);
    const bool settings = records_.takeSyncedSettings();
    // The open book's counts, and the lists' counts, made again once for all of it.
    if (records || settings || lists) session_.recordsReplaced();
    return records || settings || lists;
}

bool WordService::takeBackground() {
    if (syncAfterPreparing_ && !records_.historyPreparing()) {
        syncAfterPreparing_ = false;
        requestSync();
    }
    if (!records_.takeFilledStates()) return false;
    session_.recordsReplaced();
    return true;
}

void WordService::requestSyncSoon() {
    if (records_.historyPreparing()) {
        syncAfterPreparing_ = true;
        return;
    }
    requestSync();
}

void WordService::requestSync() {
    // Nothing is read for a sync that will not run: this comes at every start.
    if (!sync_.on()) return;
    records_.historyAvailable();  // the sync's own connection must not meet an upgrade
    SyncLocal local;
    for (OwnListFile& l : library_.ownListFiles())
        local.lists.push_back({std::move(l.file), std::move(l.text)});
    // The recordings by name and hash: the packages' index and the named voices, as kept.
    std::string index, voices;
    nimbra::ReadFileBytes(recordings_.folder() / Recordings::kIndexName, index);
    nimbra::ReadFileBytes(recordings_.folder() / Recordings::kVoicesName, voices);
    if (!index.empty() || !voices.empty()) {
        const auto parsed = [](const std::string& text) {
            nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
            return json.is_object() ? json : nlohmann::json::object();
        };
        local.recordingsIndex =
            nlohmann::json{{"index", parsed(index)}, {"voices", parsed(voices)}}.dump();
    }
    sync_.request(records_.scheduleRules(), std::move(local));
}

std::string WordService::start(const std::string& wordsDir) {
    // A restore a stop cut off: its lists first, before the library is read; the rest (and
    // the end of the restore) with the records.
    if (records_.restoreUnderWay()) {
        try {
            library_.installStagedLists(records_.stagedListsPath());
        } catch (const std::exception& e) {
            nimbra::WriteBootLog(std::string("restore: lists not all written: ") + e.what());
        }
    }
    // A history to upgrade is upgraded while the lists are read.
    records_.openHistory();
    library_.scan(wordsDir);
    recordings_.load();
    firstStart_ = records_.load();
    return session_.openStartBook();
}

}  // namespace quillmere
