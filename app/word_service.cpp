/*
 * Builds the parts in member order, records first because the library takes its folder from their
 * progress path; start then scans, loads and opens.
 */
#include "app/word_service.h"

namespace quillmere {

WordService::WordService(nimbra::MemoryFiles& files, ProgressFile::PathFn progressPath, Clock clock)
    : records_(std::move(progressPath), std::move(clock)),
      library_(files, records_.progressPath().parent_path() / "books"),
      session_(library_, records_) {}

std::string WordService::start(const std::string& wordsDir) {
    library_.scan(wordsDir);
    firstStart_ = records_.load();
    return session_.openStartBook();
}

}  // namespace quillmere
