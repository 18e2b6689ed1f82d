#include "progress/progress_reader.h"

#include <simdjson.h>

#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

#include "base/json_read.h"

namespace quillmere {
namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

class WrongShape : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

std::int32_t saturate(double v) {
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    v = std::trunc(v);
    if (std::isnan(v)) return 0;
    return v <= kMin ? kMin : v >= kMax ? kMax : static_cast<std::int32_t>(v);
}

// The same conversions as nimbra::ReadInt32 and ReadNumber.
std::int32_t readInt(element e) {
    switch (e.type()) {
        case element_type::BOOL:
            return bool(e) ? 1 : 0;
        case element_type::INT64: {
            const std::int64_t v = int64_t(e);
            constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
            constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
            return static_cast<std::int32_t>(v < kMin ? kMin : v > kMax ? kMax : v);
        }
        case element_type::UINT64: {
            const std::uint64_t v = uint64_t(e);
            constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
            return v > static_cast<std::uint64_t>(kMax) ? kMax : static_cast<std::int32_t>(v);
        }
        case element_type::DOUBLE:
            return saturate(double(e));
        default:
            throw WrongShape("a count is not a number");
    }
}

double readNumber(element e) {
    switch (e.type()) {
        case element_type::INT64:
            return static_cast<double>(int64_t(e));
        case element_type::UINT64:
            return static_cast<double>(uint64_t(e));
        case element_type::DOUBLE:
            return double(e);
        default:
            throw WrongShape("a rate is not a number");
    }
}

std::string readString(element e) {
    if (!e.is_string()) throw WrongShape("a text is not a string");
    return std::string(std::string_view(e));
}

bool readBool(element e) {
    if (!e.is_bool()) throw WrongShape("a switch is not a boolean");
    return bool(e);
}

simdjson::dom::object requireObject(element e, const char* what) {
    if (!e.is_object()) throw WrongShape(std::string(what) + " is not an object");
    return simdjson::dom::object(e);
}

WordProgress readRecord(element value) {
    WordProgress p;
    for (const auto field : requireObject(value, "a record")) {
        const std::string_view key = field.key;
        if (key == "accuracy")
            p.accuracy = readNumber(field.value);
        else if (key == "book")
            p.book = readString(field.value);
        else if (key == "chapter")
            p.chapter = readInt(field.value);
        else if (key == "ease")
            p.ease = readNumber(field.value);
        else if (key == "interval")
            p.interval = readInt(field.value);
        else if (key == "lapses")
            p.lapses = readInt(field.value);
        else if (key == "mastery")
            p.mastery = readInt(field.value);
        else if (key == "nextDue")
            p.nextDue = readInt(field.value);
        else if (key == "reps")
            p.reps = readInt(field.value);
        else if (key == "slot")
            p.slot = readInt(field.value);
        else if (key == "lastMs")
            p.lastMs = readInt(field.value);
        else if (key == "bestMs")
            p.bestMs = readInt(field.value);
    }
    return p;
}

void readSettings(element value, Settings& s) {
    for (const auto field : requireObject(value, "\"settings\"")) {
        const std::string_view key = field.key;
        if (key == "mode")
            s.mode = readString(field.value);
        else if (key == "accent")
            s.accent = readString(field.value);
        else if (key == "lastBook")
            s.lastBook = readString(field.value);
        else if (key == "sound")
            s.sound = readBool(field.value);
        else if (key == "alwaysOnTop")
            s.alwaysOnTop = readBool(field.value);
        else if (key == "comboBonus")
            s.comboBonus = readBool(field.value);
        else if (key == "speakNew")
            s.speakNew = readString(field.value);
        else if (key == "dailyGoal")
            s.dailyGoal = readInt(field.value);
    }
}

// Parses the text into `next`; false when this parser cannot take the text as it stands (an
// integer beyond 64 bits, text after the value): the general parser then decides.
bool readFast(std::string_view text, ProgressStore& next) {
    simdjson::dom::parser parser;
    if (parser.allocate(text.size(), nimbra::kMaxJsonDepth) != simdjson::SUCCESS) return false;
    element root;
    if (parser.parse(text.data(), text.size()).get(root) != simdjson::SUCCESS) return false;
    // A key given twice counts once, the last time, as in the general parser.
    std::optional<element> settings, books, words;
    for (const auto field : requireObject(root, "the document")) {
        const std::string_view key = field.key;
        if (key == "settings")
            settings = field.value;
        else if (key == "books")
            books = field.value;
        else if (key == "words")
            words = field.value;
    }
    if (settings) readSettings(*settings, next.settings);
    if (books) {
        for (const auto book : requireObject(*books, "\"books\"")) {
            // Summaries are few and kept as the file gave them.
            next.books[std::string(book.key)] = nimbra::ParseJson(simdjson::minify(book.value));
        }
    }
    if (words) {
        for (const auto word : requireObject(*words, "\"words\"")) {
            next.words.insert_or_assign(next.words.end(), std::string(word.key),
                                        readRecord(word.value));
        }
    }
    return true;
}

}  // namespace

void readProgressText(std::string_view text, ProgressStore& store) {
    ProgressStore next = store;  // applied whole or not at all
    if (!readFast(text, next)) {
        next = store;
        next.fromJson(nimbra::ParseJson(text, false));
    }
    store = std::move(next);
}

}  // namespace quillmere
