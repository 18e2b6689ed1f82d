// The in-memory image of the progress file: settings, book summaries, every learning record.
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "practice/word_progress.h"
#include "progress/settings.h"

namespace quillmere {

// A word failed lately, to be asked again after `wait` more words.
struct Relearn {
    std::string word;
    std::int32_t wait = 0;

    bool operator==(const Relearn&) const = default;
};

struct ProgressStore {
    Settings settings;
    std::vector<Relearn> relearn;                 // in the order the words were failed
    std::map<std::string, nlohmann::json> books;  // summaries, kept as the file gave them
    WordRecords words;                            // all books together
    std::int32_t lastSavedAt = 0;

    void setBookSummary(const std::string& bookId, std::int32_t chapter, std::int32_t mastered,
                        std::int32_t total);

    bool operator==(const ProgressStore&) const = default;
};

// A progress file of a newer format than this build knows.
class NewerProgressFile : public std::runtime_error {
  public:
    explicit NewerProgressFile(std::int32_t version);
    std::int32_t version;
};

// The settings as the page holds them.
nlohmann::json settingsToJson(const Settings& settings);

// The document's text, indented by two spaces, keys in byte order. Throws the JSON library's
// type error for a text that is not valid UTF-8; nothing is written then.
std::string serializeProgress(const ProgressStore& store, std::int64_t updatedAt);

// Merges the document in `text` into the store, all or nothing: keys this build does not know
// are passed over, a known key of the wrong type fails the whole document. Text after the first
// value is not examined. Throws NewerProgressFile for a newer format, std::runtime_error (or the
// JSON library's parse error) for a text that is no progress document.
void readProgressText(std::string_view text, ProgressStore& store);

}  // namespace quillmere
