// The progress document's text, written straight from the store: a save of many thousand
// records pays for no intermediate JSON value.
#include <array>
#include <charconv>
#include <cmath>
#include <variant>

#include "base/utf8.h"
#include "progress/progress_schema.h"
#include "progress/progress_store.h"

namespace quillmere {
namespace {

using Json = nlohmann::json;

class TextWriter {
  public:
    explicit TextWriter(std::size_t expected) { out_.reserve(expected); }

    void raw(std::string_view text) { out_.append(text); }
    void indent(int spaces) { out_.append(static_cast<std::size_t>(spaces), ' '); }

    void key(int spaces, std::string_view name) {
        indent(spaces);
        put(name);
        out_ += ": ";
    }

    void put(std::string_view s) {
        if (isPlain(s)) {
            out_ += '"';
            out_ += s;
            out_ += '"';
        } else {
            // Escapes and invalid UTF-8 are rare: the library writes them, or throws its error.
            out_ += Json(s).dump(-1, ' ', false);
        }
    }
    void put(const std::string& s) { put(std::string_view(s)); }

    void put(std::int64_t value) {
        std::array<char, 24> buffer;
        const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
        out_.append(buffer.data(), result.ptr);
    }
    void put(std::int32_t value) { put(static_cast<std::int64_t>(value)); }

    // The shortest text that reads back to the same double, always with a fraction or an
    // exponent so that it stays a real number for every reader.
    void put(double value) {
        if (!std::isfinite(value)) {
            out_ += "null";
            return;
        }
        std::array<char, 64> buffer;
        const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
        const std::string_view text(buffer.data(), result.ptr - buffer.data());
        out_ += text;
        if (text.find_first_of(".e") == std::string_view::npos) out_ += ".0";
    }

    void put(bool value) { out_ += value ? "true" : "false"; }

    // Any JSON value at the given indentation, in the library's own form.
    void value(const Json& v, int spaces) {
        const std::string text = v.dump(2, ' ', false);
        for (char c : text) {
            out_ += c;
            if (c == '\n') indent(spaces);
        }
    }

    std::string take() { return std::move(out_); }

  private:
    static bool isPlain(std::string_view s) {
        for (unsigned char c : s) {
            if (c < 0x20 || c == '"' || c == '\\') return false;
        }
        return nimbra::IsValidUtf8(s);
    }

    std::string out_;
};

template <typename T, typename Row, std::size_t N>
void writeObject(TextWriter& w, const T& object, const Row (&table)[N], int spaces) {
    w.raw("{\n");
    bool first = true;
    for (const Row& field : table) {
        if (!first) w.raw(",\n");
        first = false;
        // The table's keys are plain ASCII: written as they are, not checked per record.
        w.indent(spaces + 2);
        w.raw("\"");
        w.raw(field.key);
        w.raw("\": ");
        std::visit([&](auto member) { w.put(object.*member); }, field.member);
    }
    w.raw("\n");
    w.indent(spaces);
    w.raw("}");
}

template <typename Map, typename WriteValue>
void writeMap(TextWriter& w, const Map& map, WriteValue&& writeValue) {
    if (map.empty()) {
        w.raw("{}");
        return;
    }
    w.raw("{\n");
    bool first = true;
    for (const auto& [id, value] : map) {
        if (!first) w.raw(",\n");
        first = false;
        w.key(4, id);
        writeValue(value);
    }
    w.raw("\n  }");
}

}  // namespace

std::string serializeProgress(const ProgressStore& store, std::int64_t updatedAt) {
    TextWriter w(512 + store.words.size() * 256);
    w.raw("{\n");
    w.key(2, "books");
    writeMap(w, store.books, [&](const Json& summary) { w.value(summary, 4); });
    w.raw(",\n");
    // Written only when there is one: older files and their readers never had the key.
    if (!store.relearn.empty()) {
        w.key(2, "relearn");
        w.raw("[\n");
        for (std::size_t i = 0; i < store.relearn.size(); ++i) {
            if (i) w.raw(",\n");
            w.indent(4);
            writeObject(w, store.relearn[i], kRelearnFields, 4);
        }
        w.raw("\n  ],\n");
    }
    w.key(2, "settings");
    writeObject(w, store.settings, kSettingsFields, 2);
    w.raw(",\n");
    w.key(2, "updatedAt");
    w.put(updatedAt);
    w.raw(",\n");
    w.key(2, "version");
    w.put(kProgressVersion);
    w.raw(",\n");
    w.key(2, "words");
    writeMap(w, store.words,
             [&](const WordProgress& record) { writeObject(w, record, kRecordFields, 4); });
    w.raw("\n}");
    return w.take();
}

}  // namespace quillmere
