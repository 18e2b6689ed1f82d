#include "app/word_service.h"

#include "base/boot_log.h"

namespace quillmere {

WordService::WordService(nimbra::MemoryFiles& files, ProgressFile::PathFn progressPath, Clock clock)
    : records_(std::move(progressPath), std::move(clock)),
      library_(files, records_.progressPath().parent_path() / "books"),
      session_(library_, records_),
      recordings_(records_.progressPath().parent_path() / "recordings"),
      sync_(records_.progressPath().parent_path(), records_.historyPath()) {}

bool WordService::takeSynced() {
    const std::optional<SyncInbox> inbox = sync_.take();
    const bool records = inbox && records_.takeSynced(*inbox);
    const bool settings = records_.takeSyncedSettings();
    if (records || settings) session_.recordsReplaced();
    return records || settings;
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
    library_.scan(wordsDir);
    recordings_.load();
    firstStart_ = records_.load();
    return session_.openStartBook();
}

}  // namespace quillmere
