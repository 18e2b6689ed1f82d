#include "progress/progress_store.h"

#include <utility>

#include "base/json_read.h"

namespace quillmere {
namespace {

using Json = nlohmann::json;

Json recordToJson(const WordProgress& p) {
    return {{"accuracy", p.accuracy}, {"book", p.book},         {"chapter", p.chapter},
            {"ease", p.ease},         {"interval", p.interval}, {"lapses", p.lapses},
            {"mastery", p.mastery},   {"nextDue", p.nextDue},   {"reps", p.reps},
            {"slot", p.slot}};
}

void readInt(const Json& object, const char* key, std::int32_t& field) {
    if (const auto it = object.find(key); it != object.end()) field = nimbra::ReadInt32(*it);
}

void readDouble(const Json& object, const char* key, double& field) {
    if (const auto it = object.find(key); it != object.end()) field = nimbra::ReadNumber(*it);
}

template <typename T>
void readExact(const Json& object, const char* key, T& field) {
    if (const auto it = object.find(key); it != object.end()) field = it->get<T>();
}

void requireObject(const Json& value) {
    if (!value.is_object()) {
        throw nlohmann::detail::type_error::create(
            302, std::string("type must be object, but is ") + value.type_name(), &value);
    }
}

WordProgress recordFromJson(const Json& value) {
    requireObject(value);
    WordProgress p;
    readDouble(value, "accuracy", p.accuracy);
    readExact(value, "book", p.book);
    readInt(value, "chapter", p.chapter);
    readDouble(value, "ease", p.ease);
    readInt(value, "interval", p.interval);
    readInt(value, "lapses", p.lapses);
    readInt(value, "mastery", p.mastery);
    readInt(value, "nextDue", p.nextDue);
    readInt(value, "reps", p.reps);
    readInt(value, "slot", p.slot);
    readInt(value, "lastMs", p.lastMs);
    readInt(value, "bestMs", p.bestMs);
    return p;
}

}  // namespace

Json settingsToJson(const Settings& settings) {
    return {{"accent", settings.accent},         {"alwaysOnTop", settings.alwaysOnTop},
            {"comboBonus", settings.comboBonus}, {"dailyGoal", settings.dailyGoal},
            {"lastBook", settings.lastBook},     {"mode", settings.mode},
            {"sound", settings.sound},           {"speakNew", settings.speakNew}};
}

Json ProgressStore::toJson(std::int64_t updatedAt) const {
    Json booksJson = Json::object();
    for (const auto& [id, summary] : books) booksJson[id] = summary;
    Json wordsJson = Json::object();
    for (const auto& [id, record] : words) wordsJson[id] = recordToJson(record);
    return {{"books", std::move(booksJson)},
            {"settings", settingsToJson(settings)},
            {"updatedAt", updatedAt},
            {"version", 1},
            {"words", std::move(wordsJson)}};
}

void ProgressStore::fromJson(const Json& document) {
    // Well-formed JSON of another shape is no progress file: taking it as an empty one would let
    // the first save replace the good backup.
    requireObject(document);
    ProgressStore next = *this;  // applied whole or not at all
    if (const auto it = document.find("settings"); it != document.end()) {
        const Json& s = *it;
        requireObject(s);
        readExact(s, "mode", next.settings.mode);
        readExact(s, "accent", next.settings.accent);
        readExact(s, "lastBook", next.settings.lastBook);
        readExact(s, "sound", next.settings.sound);
        readExact(s, "alwaysOnTop", next.settings.alwaysOnTop);
        readExact(s, "comboBonus", next.settings.comboBonus);
        readExact(s, "speakNew", next.settings.speakNew);
        readInt(s, "dailyGoal", next.settings.dailyGoal);
    }
    if (const auto it = document.find("books"); it != document.end()) {
        requireObject(*it);
        for (const auto& [id, summary] : it->items()) next.books[id] = summary;
    }
    if (const auto it = document.find("words"); it != document.end()) {
        requireObject(*it);
        for (const auto& [id, value] : it->items()) next.words[id] = recordFromJson(value);
    }
    *this = std::move(next);
}

void ProgressStore::setBookSummary(const std::string& bookId, std::int32_t chapter,
                                   std::int32_t mastered, std::int32_t total) {
    Json& entry = books[bookId];
    // A hand-edited summary that is not an object is replaced: it holds nothing we could keep.
    if (!entry.is_object()) entry = Json::object();
    entry["chapter"] = chapter;
    entry["mastered"] = mastered;
    entry["total"] = total;
}

}  // namespace quillmere
