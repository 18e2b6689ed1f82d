/*
 * Turns the settings into a JSON object by walking the shared field table, and updates the summary
 * of one book inside the store.
 */
#include "progress/progress_store.h"

#include <variant>

#include "progress/progress_schema.h"

namespace quillmere {

NewerProgressFile::NewerProgressFile(std::int32_t v)
    : std::runtime_error("written by a newer version of the program (format " + std::to_string(v) +
                         ")"),
      version(v) {}

nlohmann::json settingsToJson(const Settings& settings) {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& field : kSettingsFields) {
        // The variant holds a pointer to an int, double, string or bool member, so the JSON value
        // takes that member's own type: a bool becomes true or false, not 1 or 0.
        std::visit([&](auto member) { out[std::string(field.key)] = settings.*member; },
                   field.member);
    }
    return out;
}

void ProgressStore::setBookSummary(const std::string& bookId, std::int32_t chapter,
                                   std::int32_t mastered, std::int32_t total) {
    // A book not seen before gets a null entry here, which the check below turns into an object.
    // In an existing object, keys other than the three set below survive.
    nlohmann::json& entry = books[bookId];
    // A hand-edited summary that is not an object is replaced: it holds nothing we could keep.
    if (!entry.is_object()) entry = nlohmann::json::object();
    entry["chapter"] = chapter;
    entry["mastered"] = mastered;
    entry["total"] = total;
}

}  // namespace quillmere
