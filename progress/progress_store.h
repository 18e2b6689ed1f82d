// The in-memory image of the progress file: settings, book summaries, every learning record.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "practice/word_progress.h"
#include "progress/settings.h"

namespace quillmere {

struct ProgressStore {
    Settings settings;
    std::map<std::string, nlohmann::json> books;  // summaries, kept as the file gave them
    WordRecords words;                            // all books together
    std::int32_t lastSavedAt = 0;

    // The document, stamped with the given time (seconds since the epoch).
    nlohmann::json toJson(std::int64_t updatedAt) const;
    // Merges a document into the store. Throws the JSON library's type error for a document
    // that is not an object, a "settings", "books" or "words" that is not one, or values of
    // the wrong type; the store is then left exactly as it was.
    void fromJson(const nlohmann::json& document);
    void setBookSummary(const std::string& bookId, std::int32_t chapter, std::int32_t mastered,
                        std::int32_t total);

    bool operator==(const ProgressStore&) const = default;
};

// The settings as the file and the page hold them.
nlohmann::json settingsToJson(const Settings& settings);

// The document's text, exactly as the JSON library would write toJson(updatedAt) indented by
// two spaces, but written straight from the store: a save pays for no intermediate JSON value.
// Throws the JSON library's error for a string that is not valid UTF-8.
std::string serializeProgress(const ProgressStore& store, std::int64_t updatedAt);

}  // namespace quillmere
