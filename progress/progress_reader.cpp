// Reading the progress file's text into the store in one pass, without an intermediate JSON
// value for the records.
#include <simdjson.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>

#include "base/json_read.h"
#include "progress/progress_schema.h"
#include "progress/progress_store.h"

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

// Counts: fractions cut toward zero, true is 1, out-of-range values saturate, as every earlier
// reader took them.
void readInto(element e, std::int32_t& out) {
    switch (e.type()) {
        case element_type::BOOL:
            out = bool(e) ? 1 : 0;
            return;
        case element_type::INT64: {
            const std::int64_t v = int64_t(e);
            constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
            constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
            out = static_cast<std::int32_t>(v < kMin ? kMin : v > kMax ? kMax : v);
            return;
        }
        case element_type::UINT64: {
            const std::uint64_t v = uint64_t(e);
            constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
            out = v > static_cast<std::uint64_t>(kMax) ? kMax : static_cast<std::int32_t>(v);
            return;
        }
        case element_type::DOUBLE:
            out = saturate(double(e));
            return;
        default:
            throw WrongShape("a count is not a number");
    }
}

void readInto(element e, double& out) {
    switch (e.type()) {
        case element_type::INT64:
            out = static_cast<double>(int64_t(e));
            return;
        case element_type::UINT64:
            out = static_cast<double>(uint64_t(e));
            return;
        case element_type::DOUBLE:
            out = double(e);
            return;
        default:
            throw WrongShape("a rate is not a number");
    }
}

void readInto(element e, std::string& out) {
    if (!e.is_string()) throw WrongShape("a text is not a string");
    out = std::string_view(e);
}

void readInto(element e, bool& out) {
    if (!e.is_bool()) throw WrongShape("a switch is not a boolean");
    out = bool(e);
}

simdjson::dom::object requireObject(element e, const char* what) {
    if (!e.is_object()) throw WrongShape(std::string(what) + " is not an object");
    return simdjson::dom::object(e);
}

template <typename T, typename Row, std::size_t N>
void readObject(element value, const char* what, const Row (&table)[N], T& out) {
    for (const auto member : requireObject(value, what)) {
        // Keys of other builds are passed over: a file stays readable by every version.
        const Row* field = findField(table, member.key);
        if (!field) continue;
        std::visit([&](auto target) { readInto(member.value, out.*target); }, field->member);
    }
}

// Parses the text into `next`; false when this parser cannot take the text as it stands (an
// integer beyond 64 bits, text after the value, nesting too deep).
bool readFast(std::string_view text, ProgressStore& next) {
    simdjson::dom::parser parser;
    if (parser.allocate(text.size(), nimbra::kMaxJsonDepth) != simdjson::SUCCESS) return false;
    element root;
    if (parser.parse(text.data(), text.size()).get(root) != simdjson::SUCCESS) return false;
    // A key given twice counts once, the last time.
    std::optional<element> version, settings, books, words, relearn;
    for (const auto field : requireObject(root, "the document")) {
        const std::string_view key = field.key;
        if (key == "version")
            version = field.value;
        else if (key == "settings")
            settings = field.value;
        else if (key == "books")
            books = field.value;
        else if (key == "words")
            words = field.value;
        else if (key == "relearn")
            relearn = field.value;
    }
    if (version) {
        std::int32_t v = 0;
        readInto(*version, v);
        if (v > kProgressVersion) throw NewerProgressFile(v);
    }
    if (settings) {
        readObject(*settings, "\"settings\"", kSettingsFields, next.settings);
        next.settings = withinRules(next.settings);
    }
    if (books) {
        for (const auto book : requireObject(*books, "\"books\"")) {
            // Summaries are few and kept as the file gave them.
            next.books[std::string(book.key)] = nimbra::ParseJson(simdjson::minify(book.value));
        }
    }
    if (relearn) {
        if (!relearn->is_array()) throw WrongShape("\"relearn\" is not a list");
        next.relearn.clear();
        for (const auto item : simdjson::dom::array(*relearn)) {
            Relearn r;
            readObject(item, "a relearning entry", kRelearnFields, r);
            // A word on screen at the stop (or a wait no answer makes) comes first.
            if (r.wait < 0 || r.wait > 5) r.wait = 0;
            if (!r.word.empty()) next.relearn.push_back(std::move(r));
        }
    }
    if (words) {
        for (const auto word : requireObject(*words, "\"words\"")) {
            WordProgress record;
            readObject(word.value, "a record", kRecordFields, record);
            next.words.insert_or_assign(std::string(word.key), std::move(record));
        }
    }
    return true;
}

}  // namespace

void readProgressText(std::string_view text, ProgressStore& store) {
    ProgressStore next = store;  // applied whole or not at all
    if (!readFast(text, next)) {
        // The general parser takes the first value whatever follows, and big integers as
        // reals; its compact text then goes through the one reader above.
        const std::string canonical = nimbra::ParseJson(text, false).dump();
        next = store;
        if (!readFast(canonical, next)) throw WrongShape("the document cannot be read");
    }
    store = std::move(next);
}

}  // namespace quillmere
