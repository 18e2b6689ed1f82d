/*
 * Turns a Journal into gzipped JSON and back, and makes and reads the file names journals travel
 * under. Encoding writes each entry as a bare array, so the order of values in a row is part of
 * the format and must match the indexes used in decoding. Decoding treats its input as foreign:
 * sizes are bounded first, then the format number is checked, then the header fields. A fault in
 * those refuses the whole journal, while a bad entry is left out and counted in `skipped`.
 */
#include "sync/journal.h"

#include <glib.h>
#include <zlib.h>

#include <nlohmann/json.hpp>

#include "base/json_read.h"
#include "base/utf8.h"
#include "history/answer_rules.h"

namespace quillmere {
namespace {

using Json = nlohmann::json;

constexpr const char* kSuffix = ".journal.gz";
constexpr const char* kUploadPrefix = ".upload-";

// Seventeen values, read back by position as 0 to 16 in decodeJournal. The device is not among
// them, since the journal states it once for all its answers.
Json answerRow(const Answer& a) {
    return Json::array({a.seq, a.at, a.word, a.book, a.action, a.quality, a.wrongKeys, a.hints,
                        a.elapsedMs, a.mode, a.interval, a.ease, a.clean, a.rating, a.accuracy,
                        a.slot, a.claim});
}

// Each value of the kind it must be, or the entry is left out.
struct Reader {
    const Json& row;
    bool ok = true;
    std::int64_t integer(std::size_t i) {
        ok = ok && row[i].is_number_integer();
        return ok ? row[i].get<std::int64_t>() : 0;
    }
    int small(std::size_t i) {
        const std::int64_t v = integer(i);
        // The range fits an int, so the cast loses nothing; -1 is the one negative number let
        // through.
        ok = ok && v >= -1 && v <= 2'000'000'000;
        return ok ? static_cast<int>(v) : 0;
    }
    double real(std::size_t i) {
        // Whole numbers pass as well, so an ease written as 2 is read as 2.0.
        ok = ok && row[i].is_number();
        return ok ? row[i].get<double>() : 0.0;
    }
    std::string text(std::size_t i) {
        ok = ok && row[i].is_string();
        return ok ? row[i].get<std::string>() : std::string();
    }
    bool boolean(std::size_t i) {
        ok = ok && row[i].is_boolean();
        return ok && row[i].get<bool>();
    }
};

const Json& arrayOf(const Json& j, const char* key) {
    // Static, because the reference returned must outlive the call. An absent list reads as empty,
    // while a value of another type refuses the journal.
    static const Json empty = Json::array();
    const auto it = j.find(key);
    if (it == j.end()) return empty;
    if (!it->is_array()) throw JournalError(std::string("\"") + key + "\" is not a list");
    return *it;
}

// Each row of `rows` that is a list of `width` values is read by `take`, which says whether it
// kept it; a row of another shape, or one it refused, is counted in `skipped`.
template <typename Take>
void takeRows(const Json& rows, std::size_t width, std::int64_t& skipped, Take take) {
    for (const Json& row : rows) {
        Reader r{row};
        // The order matters: `take` indexes the row without checks, so its shape must be known
        // first.
        if (!row.is_array() || row.size() != width || !take(r)) ++skipped;
    }
}

}  // namespace

std::string gzipBytes(std::string_view bytes) {
    z_stream z{};
    // 31: a gzip header, so that the files open in any archive tool.
    if (deflateInit2(&z, 6, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("zlib");
    // deflateBound gives the worst-case size, so one deflate call with Z_FINISH can complete the
    // stream. The string is then cut to what was written.
    std::string out(deflateBound(&z, bytes.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    if (rc != Z_STREAM_END) throw std::runtime_error("zlib");
    return out;
}

std::optional<std::string> gunzipBytes(std::string_view bytes, std::size_t limit) {
    z_stream z{};
    if (inflateInit2(&z, 31) != Z_OK) return std::nullopt;
    std::string out;
    char buffer[1 << 16];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    int rc = Z_OK;
    // Unpacks in pieces of 64 KiB and checks the limit after each, so a small file that expands
    // enormously is stopped at most one piece past it. Only Z_STREAM_END counts as success, which
    // means the gzip checksum and length matched too.
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        out.append(buffer, sizeof buffer - z.avail_out);
        if (out.size() > limit) {
            rc = Z_MEM_ERROR;
            break;
        }
        // Input used up with room left in the buffer means nothing more can come. If the buffer is
        // exactly full, output may still be pending, so the loop goes round again.
        if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) {
            rc = Z_DATA_ERROR;  // cut short
            break;
        }
    }
    inflateEnd(&z);
    if (rc != Z_STREAM_END) return std::nullopt;
    return out;
}

std::string encodeJournal(const Journal& j) {
    Json answers = Json::array();
    for (const Answer& a : j.answers) answers.push_back(answerRow(a));
    Json takebacks = Json::array();
    for (const Takeback& t : j.takebacks) takebacks.push_back(Json::array({t.device, t.seq}));
    Json settings = Json::array();
    for (const SettingChange& c : j.settings)
        settings.push_back(Json::array({c.key, c.value, c.at, c.device}));
    Json lists = Json::array();
    for (const SharedList& l : j.lists) lists.push_back(Json::array({l.file, l.text}));
    const Json doc = {
        {"format", j.format},
        {"device", j.device},
        {"name", j.name},
        {"number", j.number},
        {"written", j.written},
        {"sent",
         {{"seq", j.sent.seq}, {"legacyId", j.sent.legacyId}, {"takeback", j.sent.takeback}}},
        {"answers", std::move(answers)},
        {"takebacks", std::move(takebacks)},
        {"settings", std::move(settings)},
        {"lists", std::move(lists)},
        {"recordings", j.recordings}};
    // Compact, with UTF-8 left as it is. Invalid bytes become the replacement character; by
    // default the library would throw, and one bad string would stop the whole journal from being
    // written.
    return gzipBytes(doc.dump(-1, ' ', false, Json::error_handler_t::replace));
}

Journal decodeJournal(std::string_view bytes, std::size_t maxWordBytes, std::int64_t& skipped) {
    skipped = 0;
    if (bytes.size() > kMaxJournalBytes) throw JournalError("too large");
    // The packed size is bounded above and the unpacked size here, both before any JSON is parsed.
    const std::optional<std::string> text = gunzipBytes(bytes, kMaxJournalText);
    if (!text) throw JournalError("not gzip, cut short, or too large uncompressed");
    Json doc;
    try {
        doc = nimbra::ParseJson(*text);
    } catch (const std::exception& e) {
        throw JournalError(std::string("not JSON: ") + e.what());
    }
    if (!doc.is_object() || !doc.contains("format") || !doc["format"].is_number_integer())
        throw JournalError("no format");
    Journal j;
    const std::int64_t format = doc["format"].get<std::int64_t>();
    // Tested before any other field, since a later format may arrange them differently. The `true`
    // sets this error apart from those for a damaged journal.
    if (format > kJournalFormat) throw JournalError("a later format", true);
    if (format < 1) throw JournalError("no format");
    j.format = static_cast<int>(format);
    const auto text_ = [&](const char* key, std::size_t maxBytes) {
        const auto it = doc.find(key);
        if (it == doc.end() || !it->is_string() || it->get<std::string>().size() > maxBytes)
            throw JournalError(std::string("no \"") + key + "\"");
        return it->get<std::string>();
    };
    // Takes the object to look in, because it serves both the document and the nested "sent".
    const auto number_ = [&](const Json& in, const char* key) -> std::int64_t {
        const auto it = in.find(key);
        if (it == in.end() || !it->is_number_integer())
            throw JournalError(std::string("no \"") + key + "\"");
        return it->get<std::int64_t>();
    };
    j.device = text_("device", kMaxDeviceBytes);
    if (!isDeviceId(j.device)) throw JournalError("not a device's id");
    j.name = text_("name", 64);
    // A name that is not UTF-8 is emptied and the journal kept, whereas a missing or overlong one
    // refuses it.
    if (!nimbra::IsValidUtf8(j.name)) j.name.clear();
    j.number = number_(doc, "number");
    j.written = number_(doc, "written");
    // May be absent, which leaves the defaults; once present as an object, it must hold all three
    // numbers.
    if (const auto sent = doc.find("sent"); sent != doc.end() && sent->is_object()) {
        j.sent.seq = number_(*sent, "seq");
        j.sent.legacyId = number_(*sent, "legacyId");
        j.sent.takeback = number_(*sent, "takeback");
    }
    const Json& answers = arrayOf(doc, "answers");
    const Json& takebacks = arrayOf(doc, "takebacks");
    const Json& settings = arrayOf(doc, "settings");
    const Json& lists = arrayOf(doc, "lists");
    // The four lists share one allowance, checked before memory is reserved for the answers.
    if (answers.size() + takebacks.size() + settings.size() + lists.size() > kMaxJournalEntries)
        throw JournalError("more than " + std::to_string(kMaxJournalEntries) + " entries");
    j.answers.reserve(answers.size());
    takeRows(answers, 17, skipped, [&](Reader& r) {
        Answer a;
        a.seq = r.integer(0);
        a.at = r.integer(1);
        a.word = r.text(2);
        a.book = r.text(3);
        a.action = r.text(4);
        a.quality = r.small(5);
        a.wrongKeys = r.small(6);
        a.hints = r.small(7);
        a.elapsedMs = r.integer(8);
        a.mode = r.text(9);
        a.interval = r.small(10);
        a.ease = r.real(11);
        a.clean = r.boolean(12);
        a.rating = r.small(13);
        a.accuracy = r.real(14);
        a.slot = r.small(15);
        a.claim = r.text(16);
        a.device = j.device;  // a journal holds its own installation's answers only
        if (!r.ok || !isSoundAnswer(a, maxWordBytes)) return false;
        j.answers.push_back(std::move(a));
        return true;
    });
    takeRows(takebacks, 2, skipped, [&](Reader& r) {
        Takeback t{r.text(0), r.integer(1)};
        // An installation may take back only its own answers, so a row naming another device is
        // skipped.
        if (!r.ok || t.device != j.device || t.seq == 0) return false;
        j.takebacks.push_back(std::move(t));
        return true;
    });
    takeRows(settings, 4, skipped, [&](Reader& r) {
        SettingChange c{r.text(0), r.text(1), r.integer(2), r.text(3)};
        // Settings too are accepted only from the journal's own device. Lengths are in bytes, not
        // characters.
        if (!r.ok || c.key.size() > 64 || c.value.size() > 1024 || c.device != j.device ||
            !nimbra::IsValidUtf8(c.value))
            return false;
        j.settings.push_back(std::move(c));
        return true;
    });
    takeRows(lists, 2, skipped, [&](Reader& r) {
        SharedList l{r.text(0), r.text(1)};
        // Its name and words are checked again where it is installed, as a backup's are.
        if (!r.ok || l.file.empty() || l.file.size() > 255 || l.text.size() > kMaxSharedListBytes ||
            !nimbra::IsValidUtf8(l.file))
            return false;
        j.lists.push_back(std::move(l));
        return true;
    });
    // Optional: absent is fine, while a value of the wrong type or over the size limit adds one to
    // `skipped` and leaves the field as it was.
    if (const auto r = doc.find("recordings"); r != doc.end()) {
        if (r->is_string() && r->get_ref<const std::string&>().size() <= kMaxRecordingsIndexBytes)
            j.recordings = r->get<std::string>();
        else
            ++skipped;
    }
    return j;
}

std::string listHash(std::string_view text) {
    // Gives 64 lowercase hex digits in a buffer GLib allocates, hence the copy and g_free.
    gchar* hex = g_compute_checksum_for_data(
        G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(text.data()), text.size());
    std::string out(hex);
    g_free(hex);
    return out;
}

std::string journalName(const std::string& device, std::int64_t number) {
    return device + "." + std::to_string(number) + kSuffix;
}

// The reverse of journalName for numbers from 1 to 999999999999. Both outputs may have been
// changed even when it returns false, so they mean something only after true.
bool parseJournalName(std::string_view name, std::string& device, std::int64_t& number) {
    const std::string_view suffix = kSuffix;
    if (name.size() <= suffix.size() || name.substr(name.size() - suffix.size()) != suffix)
        return false;
    name.remove_suffix(suffix.size());
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) return false;
    const std::string_view digits = name.substr(dot + 1);
    // Twelve digits cannot overflow 64 bits. Refusing a leading zero rules out 0 itself and gives
    // each number one spelling, so "7" and "07" cannot name the same journal.
    if (digits.empty() || digits.size() > 12 || digits.front() == '0') return false;
    number = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return false;
        // For "42" the number goes 0, 4, 42.
        number = number * 10 + (c - '0');
    }
    device = std::string(name.substr(0, dot));
    return isDeviceId(device);
}

std::string uploadName(const std::string& device, std::int64_t number) {
    // Lacks the journal suffix, so parseJournalName refuses it and an unfinished upload is not
    // taken for a journal.
    return kUploadPrefix + device + "." + std::to_string(number) + "-" + newDeviceId().substr(0, 8);
}

bool isUploadOf(std::string_view name, const std::string& device) {
    // The closing dot keeps one device's id from matching a longer id that begins with it. A name
    // shorter than the prefix simply compares unequal.
    const std::string prefix = kUploadPrefix + device + ".";
    return name.substr(0, prefix.size()) == prefix;
}

}  // namespace quillmere
