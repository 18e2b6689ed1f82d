// The progress document's text, written straight from the store. It must stay byte-identical
// to nlohmann::json::dump(2) of ProgressStore::toJson(); a randomised test holds it to that.
#include <array>
#include <charconv>
#include <cmath>

#include "base/utf8.h"
#include "progress/progress_store.h"

namespace quillmere {
namespace {

using Json = nlohmann::json;

// Append-only buffer for JSON text. It adds no commas or braces between values: the caller writes
// them through raw(), in order, and calls take() last, since that moves the buffer out.
class TextWriter {
  public:
    explicit TextWriter(std::size_t expected) { out_.reserve(expected); }

    void raw(std::string_view text) { out_.append(text); }
    void indent(int spaces) { out_.append(static_cast<std::size_t>(spaces), ' '); }

    // A string that needs no escaping is copied between quotes as it stands; one such as a"b goes
    // through the library and comes out as "a\"b".
    void string(const std::string& s) {
        if (isPlain(s)) {
            out_ += '"';
            out_ += s;
            out_ += '"';
        } else {
            // Escapes and invalid UTF-8 are rare: the library writes them, or throws its error.
            out_ += Json(s).dump(-1, ' ', false);
        }
    }

    void key(int spaces, const std::string& name) {
        indent(spaces);
        string(name);
        out_ += ": ";
    }

    template <typename Int>
    void integer(Int value) {
        // The longest 64-bit value, -9223372036854775808, has 20 characters, so 24 always suffice
        // and the result's error code need not be checked.
        std::array<char, 24> buffer;
        const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
        out_.append(buffer.data(), result.ptr);
    }

    void number(double value) {
        // JSON has no form for NaN or infinity; the library dumps them as null as well.
        if (!std::isfinite(value)) {
            out_ += "null";
            return;
        }
        std::array<char, 64> buffer;
        // The library's own routine keeps the digits identical to dump(): a whole number keeps its
        // fraction, so 1 is written as 1.0, where std::to_chars would give 1.
        char* end = nlohmann::detail::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
        out_.append(buffer.data(), end);
    }

    void boolean(bool value) { out_ += value ? "true" : "false"; }

    // Any JSON value at the given indentation, in the library's own form.
    void value(const Json& v, int spaces) {
        if (!v.is_structured()) {
            out_ += v.dump(2, ' ', false);
            return;
        }
        const std::string text = v.dump(2, ' ', false);
        for (char c : text) {
            out_ += c;
            // dump(2) indents from column zero, so each later line is shifted by the depth of the
            // value: at 4, a summary's members land at column 6 and its closing brace at 4. Line
            // breaks inside strings are escaped, so a raw one is only ever layout.
            if (c == '\n') indent(spaces);
        }
    }

    std::string take() { return std::move(out_); }

  private:
    static bool isPlain(const std::string& s) {
        // Unsigned matters: as signed chars, bytes from 0x80 up would be negative, count as
        // control characters and send all non-ASCII text down the slow path.
        for (unsigned char c : s) {
            if (c < 0x20 || c == '"' || c == '\\') return false;
        }
        return nimbra::IsValidUtf8(s);
    }

    std::string out_;
};

// Fixed keys are written as literals: checking and quoting them per record is half the work.
void writeRecord(TextWriter& w, const WordProgress& p) {
    // The literals fix the depth: fields at six spaces, the closing brace at four, to match key(4,
    // id) in the caller.
    w.raw("{\n      \"accuracy\": ");
    w.number(p.accuracy);
    w.raw(",\n      \"book\": ");
    w.string(p.book);
    w.raw(",\n      \"chapter\": ");
    w.integer(p.chapter);
    w.raw(",\n      \"ease\": ");
    w.number(p.ease);
    w.raw(",\n      \"interval\": ");
    w.integer(p.interval);
    w.raw(",\n      \"lapses\": ");
    w.integer(p.lapses);
    w.raw(",\n      \"mastery\": ");
    w.integer(p.mastery);
    w.raw(",\n      \"nextDue\": ");
    w.integer(p.nextDue);
    w.raw(",\n      \"reps\": ");
    w.integer(p.reps);
    w.raw(",\n      \"slot\": ");
    w.integer(p.slot);
    w.raw("\n    }");
}

}  // namespace

std::string serializeProgress(const ProgressStore& store, std::int64_t updatedAt) {
    // Only a size estimate to spare regrowth: 1000 words reserve 256,512 bytes, and longer text
    // still fits.
    TextWriter w(512 + store.words.size() * 256);
    w.raw("{\n");

    w.key(2, "books");
    // dump(2) puts an empty object on one line as {}, so it needs its own branch.
    if (store.books.empty()) {
        w.raw("{}");
    } else {
        w.raw("{\n");
        bool first = true;
        for (const auto& [id, summary] : store.books) {
            if (!first) w.raw(",\n");
            first = false;
            w.key(4, id);
            w.value(summary, 4);
        }
        w.raw("\n  }");
    }
    w.raw(",\n");

    const Settings& s = store.settings;
    w.key(2, "settings");
    w.raw("{\n");
    w.key(4, "accent");
    w.string(s.accent);
    w.raw(",\n");
    w.key(4, "alwaysOnTop");
    w.boolean(s.alwaysOnTop);
    w.raw(",\n");
    w.key(4, "comboBonus");
    w.boolean(s.comboBonus);
    w.raw(",\n");
    w.key(4, "dailyGoal");
    w.integer(s.dailyGoal);
    w.raw(",\n");
    w.key(4, "lastBook");
    w.string(s.lastBook);
    w.raw(",\n");
    w.key(4, "mode");
    w.string(s.mode);
    w.raw(",\n");
    w.key(4, "sound");
    w.boolean(s.sound);
    w.raw(",\n");
    w.key(4, "speakNew");
    w.string(s.speakNew);
    w.raw("\n  },\n");

    w.key(2, "updatedAt");
    w.integer(updatedAt);
    w.raw(",\n");
    w.key(2, "version");
    // Written by hand, so it has to change together with kProgressVersion, against which the
    // reader compares it.
    w.raw("1,\n");

    w.key(2, "words");
    if (store.words.empty()) {
        w.raw("{}");
    } else {
        w.raw("{\n");
        bool first = true;
        for (const auto& [id, record] : store.words) {
            // The comma goes before each entry but the first, so none trails the last one.
            if (!first) w.raw(",\n");
            first = false;
            w.key(4, id);
            writeRecord(w, record);
        }
        w.raw("\n  }");
    }
    w.raw("\n}");
    return w.take();
}

}  // namespace quillmere
