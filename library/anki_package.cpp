/*
 * Reads a flashcard package, a zip holding an SQLite collection, into rows of text with field
 * names, samples, guessed roles, decks and sound names. The collection is unpacked in memory and
 * opened read-only, and only notes of the commonest type become rows. A package that is refused
 * throws std::invalid_argument with a message for the person. The rows, sounds and rowDeck vectors
 * run in parallel, one element for each kept note, and the functions that narrow or relabel the
 * notes rely on it. Recordings are fetched in a separate pass over the file, by sound name.
 */
#include "library/anki_package.h"

#include <sqlite3.h>
#include <zip.h>
#include <zstd.h>

#include <algorithm>
#include <map>
#include <optional>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "base/ascii.h"
#include "base/sqlite_hardening.h"
#include "base/sqlite_statement.h"
#include "base/utf8.h"
#include "base/zip_io.h"
#include "library/anki_text.h"
#include "library/list_line.h"
#include "library/list_text.h"
#include "library/word_import.h"

namespace quillmere {
namespace {

// A collection of a word list is a few MB; one of a whole life of study, some hundred.
constexpr std::uint64_t kMaxCollectionBytes = 512ull << 20;
constexpr std::size_t kMaxNotes = 200'000;

// The exception type matters: the media functions catch exactly this one to pass over what cannot
// be unpacked.
[[noreturn]] void refuse(const std::string& why) {
    throw std::invalid_argument(why);
}

// The current format's collection, zstd-compressed, first; before it, the 2.1 one; the oldest
// last. A package of the current format also carries an old-format collection whose one note
// asks to update the program: it is never the one read.
constexpr const char* kCollections[] = {"collection.anki21b", "collection.anki21",
                                        "collection.anki2"};

// The size is checked after each chunk, so a small input that expands hugely stops at most one
// chunk past the limit. Errors are raised only after the stream is freed, since refuse throws.
std::string inflateZstd(const std::string& packed, std::uint64_t limit = kMaxCollectionBytes) {
    std::string out;
    ZSTD_DStream* stream = ZSTD_createDStream();
    if (!stream) refuse("无法读取这个卡片包（内存不足）");
    ZSTD_inBuffer in{packed.data(), packed.size(), 0};
    std::string chunk(ZSTD_DStreamOutSize(), '\0');
    // Starts nonzero so that empty input enters the loop too and leaves it by the last break, with
    // an empty result. Later 0 means a frame is complete, but the loop goes on while input
    // remains, as another frame may follow.
    std::size_t rc = 1;
    while (in.pos < in.size || rc != 0) {
        ZSTD_outBuffer outBuffer{chunk.data(), chunk.size(), 0};
        rc = ZSTD_decompressStream(stream, &outBuffer, &in);
        if (ZSTD_isError(rc)) break;
        out.append(chunk.data(), outBuffer.pos);
        if (out.size() > limit) break;
        // A frame that is cut short never brings rc to 0, so the loop has to end here once the
        // input is spent and no output came.
        if (outBuffer.pos == 0 && in.pos == in.size) break;  // nothing more will come
    }
    ZSTD_freeDStream(stream);
    if (ZSTD_isError(rc)) refuse("卡片包里的记录已损坏，无法读取");
    if (out.size() > limit) refuse("卡片包里的记录超过 512 MB");
    return out;
}

// Newer collections sort names with a collation of their own: the same, ignoring case.
int unicase(void*, int an, const void* a, int bn, const void* b) {
    const std::string x = nimbra::AsciiLower(std::string_view(static_cast<const char*>(a), an));
    const std::string y = nimbra::AsciiLower(std::string_view(static_cast<const char*>(b), bn));
    return x.compare(y);
}

// The collection's bytes as a read-only database in memory: no file of it is ever written.
nimbra::SqliteDb openCollection(std::string& bytes) {
    sqlite3* raw = nullptr;
    if (sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        // A failed open can still hand back a connection, which has to be closed.
        sqlite3_close_v2(raw);
        refuse("无法读取这个卡片包");
    }
    nimbra::SqliteDb db(raw);
    nimbra::HardenSqlite(db.get());
    sqlite3_create_collation(db.get(), "unicase", SQLITE_UTF8, nullptr, unicase);
    // The bytes must come from SQLite's own allocator, because FREEONCLOSE makes SQLite release
    // them with sqlite3_free, even when deserializing fails.
    auto* copy = static_cast<unsigned char*>(sqlite3_malloc64(bytes.size()));
    if (!copy) refuse("无法读取这个卡片包（内存不足）");
    std::copy(bytes.begin(), bytes.end(), copy);
    const auto size = static_cast<sqlite3_int64>(bytes.size());
    if (sqlite3_deserialize(db.get(), "main", copy, size, size,
                            SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY) !=
        SQLITE_OK)
        refuse("卡片包里的记录不是可读的数据库");
    // The database has its own copy now, so the caller's string is emptied to avoid holding a
    // large collection twice.
    bytes.clear();
    bytes.shrink_to_fit();
    return db;
}

// Each note type's field names, in their order: from its own table in the current format,
// from the collection's JSON before.
std::map<std::int64_t, std::vector<std::string>> fieldNames(sqlite3* db) {
    std::map<std::int64_t, std::vector<std::string>> names;
    const auto field = [&](sqlite3_stmt* s) {
        names[sqlite3_column_int64(s, 0)].push_back(nimbra::columnText(s, 2));
    };
    // The failure of this query is what tells the older format: it has no such table. The ordering
    // lets push_back put each name at its field's position.
    if (nimbra::query(db, "SELECT ntid, ord, name FROM fields ORDER BY ntid, ord", field) ==
        SQLITE_OK)
        return names;
    nimbra::query(db, "SELECT models FROM col", [&](sqlite3_stmt* s) {
        // With exceptions turned off, text that is not JSON gives a discarded value, which the
        // is_object test then rejects.
        const nlohmann::json models =
            nlohmann::json::parse(nimbra::columnText(s, 0), nullptr, false);
        if (!models.is_object()) return;
        for (const auto& [id, model] : models.items()) {
            if (!model.is_object() || !model.contains("flds") || !model["flds"].is_array())
                continue;
            std::int64_t key = 0;
            try {
                // The key has to match the mid of a note, so a model whose id does not start with
                // a number, or is out of range, is left out.
                key = std::stoll(id);
            } catch (const std::exception&) {
                continue;
            }
            std::vector<std::pair<int, std::string>> fields;
            for (const auto& f : model["flds"]) {
                if (f.is_object() && f.value("name", nlohmann::json()).is_string())
                    fields.emplace_back(f.value("ord", 0), f["name"].get<std::string>());
            }
            // Pairs sort by ord first, so (1, Back), (0, Front) becomes Front, Back, the order in
            // which a note stores its values.
            std::sort(fields.begin(), fields.end());
            for (auto& f : fields) names[key].push_back(std::move(f.second));
        }
    });
    return names;
}

// Each deck's name by its id: a table of its own in the current format, JSON in the
// collection's row before; a child deck's path ("CET6::Unit 1", or with U+001F) said with " - ".
std::map<std::int64_t, std::string> deckNames(sqlite3* db) {
    std::map<std::int64_t, std::string> names;
    const auto said = [](std::string name) {
        // The replacement holds neither separator, so each pass leaves fewer of them and the loop
        // ends: "CET6::Unit 1::A" becomes "CET6 - Unit 1 - A".
        for (std::size_t at; (at = name.find("::")) != std::string::npos;)
            name.replace(at, 2, " - ");
        for (std::size_t at; (at = name.find('\x1f')) != std::string::npos;)
            name.replace(at, 1, " - ");
        return nimbra::TruncateUtf8(name, 120);
    };
    if (nimbra::query(db, "SELECT id, name FROM decks", [&](sqlite3_stmt* s) {
            names[sqlite3_column_int64(s, 0)] = said(nimbra::columnText(s, 1));
        }) == SQLITE_OK)
        return names;
    nimbra::query(db, "SELECT decks FROM col", [&](sqlite3_stmt* s) {
        const nlohmann::json decks =
            nlohmann::json::parse(nimbra::columnText(s, 0), nullptr, false);
        if (!decks.is_object()) return;
        for (const auto& [id, deck] : decks.items()) {
            if (!deck.is_object() || !deck.value("name", nlohmann::json()).is_string()) continue;
            try {
                // A deck whose id is no number is left out, and its notes end up under the empty
                // deck name.
                names[std::stoll(id)] = said(deck["name"].get<std::string>());
            } catch (const std::exception&) {
            }
        }
    });
    return names;
}

// What each field is taken for: its name where the list reader knows it (Word, Front, 释义
// ...), else its sample: a sound none, Chinese the meaning, slashes or brackets the phonetic,
// a few Latin words the word, a sentence the example. One field is the word.
std::vector<std::string> guessRoles(const AnkiNotes& notes) {
    std::vector<std::string> roles(notes.fields.size(), "none");
    const auto taken = [&](std::string_view role) {
        return std::find(roles.begin(), roles.end(), role) != roles.end();
    };
    for (std::size_t i = 0; i < roles.size(); ++i) {
        switch (headingColumn(notes.fields[i])) {
            case Column::Word:
                // Of two fields named for the word the first wins and the second stays "none". The
                // other roles may be held by several named fields.
                if (!taken("word")) roles[i] = "word";
                break;
            case Column::Meaning:
                roles[i] = "meaning";
                break;
            case Column::Phonetic:
                roles[i] = "phonetic";
                break;
            case Column::Example:
                roles[i] = "example";
                break;
            case Column::Pos:
                roles[i] = "pos";
                break;
            default:
                break;
        }
    }
    for (std::size_t i = 0; i < roles.size(); ++i) {
        // A field whose name was recognized is not guessed at, even if it got no role above, as
        // with a second word field.
        if (roles[i] != "none" || headingColumn(notes.fields[i]) != Column::Unknown) continue;
        const std::string& v = notes.samples[i];
        if (v.empty()) continue;
        // Spaces plus one: "take off" counts as 2 and may be the word, while 5 or more may be the
        // example. A sample of 3 words stays "none" once the word is taken.
        const std::size_t words = static_cast<std::size_t>(std::count(v.begin(), v.end(), ' ')) + 1;
        // Tested before the brackets, so "[名] 苹果" is a meaning and not a phonetic. If the meaning
        // is taken the field stays "none", since the later branches are not tried.
        if (hasCjk(v)) {
            if (!taken("meaning")) roles[i] = "meaning";
        } else if (v.front() == '/' || v.front() == '[') {
            if (!taken("phonetic")) roles[i] = "phonetic";
        } else if (words <= 4 && !taken("word")) {
            roles[i] = "word";
        } else if (words >= 5 && !taken("example")) {
            roles[i] = "example";
        }
    }
    // The last resort overrides whatever role the first field already had, so notes with at least
    // one field always have a word.
    if (!taken("word") && !roles.empty()) roles[0] = "word";
    return roles;
}

// The name of the first [sound:name] in `field`, "" for none.
std::string firstSound(std::string_view field) {
    const auto at = field.find("[sound:");
    if (at == std::string_view::npos) return "";
    const auto close = field.find(']', at);
    if (close == std::string_view::npos) return "";
    // The opening tag is 7 characters long: in "[sound:cat.mp3]" the bracket closes at 14, and 14
    // - 0 - 7 takes the 7 characters of "cat.mp3".
    return std::string(field.substr(at + 7, close - at - 7));
}

// A protobuf varint at data[i], advancing i; nothing when it runs past the end.
std::optional<std::uint64_t> varint(std::string_view data, std::size_t& i) {
    std::uint64_t value = 0;
    // The shift must stay below 64, the width of the value, so at most ten bytes are read; a
    // longer run gives nothing.
    for (int shift = 0; shift < 64 && i < data.size(); shift += 7) {
        const auto byte = static_cast<unsigned char>(data[i++]);
        // Each byte adds seven bits, lowest first: AC 02 gives 44 + (2 << 7) = 300.
        value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
        if (!(byte & 0x80)) return value;
    }
    return std::nullopt;
}

// The fields of one protobuf message: each length-delimited field's bytes or varint, by number.
// A small reader for the two messages of a package (its meta and its media map): a library
// for two messages of two or three fields would be more than the messages.
struct Field {
    std::uint64_t number;
    std::uint64_t value;     // a varint
    // Points into the parsed text, which must outlive the field.
    std::string_view bytes;  // a length-delimited field
};
// One malformed or cut-off field discards the whole message, not just what follows it. Fields may
// repeat and are kept in the order they stand.
std::optional<std::vector<Field>> message(std::string_view data) {
    std::vector<Field> out;
    for (std::size_t i = 0; i < data.size();) {
        const auto key = varint(data, i);
        if (!key) return std::nullopt;
        // The key holds the field number above three bits of wire type: 0x0A is field 1 of type 2,
        // a length-delimited one.
        Field f{*key >> 3, 0, {}};
        switch (*key & 7) {
            case 0: {
                const auto v = varint(data, i);
                if (!v) return std::nullopt;
                f.value = *v;
                break;
            }
            case 2: {
                const auto n = varint(data, i);
                // The length is compared with what is left rather than added to i, because a huge
                // value could wrap the sum around and pass.
                if (!n || *n > data.size() - i) return std::nullopt;
                f.bytes = data.substr(i, *n);
                i += *n;
                break;
            }
            // Fixed-width values are stepped over, but the field is still listed, with value 0 and
            // no bytes.
            case 1:
                if (data.size() - i < 8) return std::nullopt;
                i += 8;
                break;
            case 5:
                if (data.size() - i < 4) return std::nullopt;
                i += 4;
                break;
            default:
                return std::nullopt;
        }
        out.push_back(f);
    }
    return out;
}

// The package's media map: each sound's name and the member holding it; and whether its
// members are zstd-compressed (the current format, meta version 3 and up).
struct MediaMap {
    std::map<std::string, std::string> members;  // name -> member
    bool compressed = false;
};
// A media list that is missing or malformed gives an empty map instead of an error, so a caller
// simply finds no recordings.
MediaMap mediaMap(zip_t* zip) {
    MediaMap map;
    // Without a readable meta the package counts as the older, uncompressed kind.
    if (const auto meta = nimbra::ReadZipMember(zip, "meta", 1024)) {
        if (const auto fields = message(*meta)) {
            for (const Field& f : *fields)
                map.compressed = map.compressed || (f.number == 1 && f.value >= 3);
        }
    }
    const auto media = nimbra::ReadZipMember(zip, "media", 64u << 20);
    if (!media) return map;
    if (map.compressed) {
        std::string entries;
        try {
            entries = inflateZstd(*media, 64u << 20);
        } catch (const std::invalid_argument&) {
            return map;
        }
        const auto list = message(entries);
        if (!list) return map;
        std::size_t index = 0;
        for (const Field& entry : *list) {
            if (entry.number != 1) continue;
            // An entry's member is its position counted from 0, unless field 255 gives another
            // number. Entries without a name use up a position too, so those after them keep the
            // right member.
            std::string name, member = std::to_string(index++);
            if (const auto fields = message(entry.bytes)) {
                for (const Field& f : *fields) {
                    if (f.number == 1) name = std::string(f.bytes);
                    if (f.number == 255) member = std::to_string(f.value);
                }
            }
            // When a name occurs twice, emplace keeps the member that came first.
            if (!name.empty()) map.members.emplace(std::move(name), std::move(member));
        }
        return map;
    }
    const nlohmann::json json = nlohmann::json::parse(*media, nullptr, false);
    if (!json.is_object()) return map;
    // The older list runs from member to name, as in {"0": "cat.mp3"}, and is turned round here.
    for (const auto& [member, name] : json.items()) {
        if (name.is_string()) map.members.emplace(name.get<std::string>(), member);
    }
    return map;
}

}  // namespace

// Looks only for a collection's name in the archive and unpacks nothing, so true does not promise
// that ankiPackageNotes will accept the file.
bool isAnkiPackage(const std::filesystem::path& file) {
    const nimbra::ZipPtr zip = nimbra::OpenZipFile(file);
    if (!zip) return false;
    return std::any_of(std::begin(kCollections), std::end(kCollections),
                       [&](const char* name) { return zip_name_locate(zip.get(), name, 0) >= 0; });
}

AnkiNotes ankiPackageNotes(const std::filesystem::path& file) {
    const nimbra::ZipPtr zip = nimbra::OpenZipFile(file);
    if (!zip) refuse("无法打开这个卡片包");
    std::string bytes;
    for (const char* name : kCollections) {
        if (zip_name_locate(zip.get(), name, 0) < 0) continue;
        auto member = nimbra::ReadZipMember(zip.get(), name, kMaxCollectionBytes);
        // The package is refused here instead of falling back to an older collection, which may
        // hold only the note asking to update.
        if (!member) refuse("卡片包里的记录无法读取，或超过 512 MB");
        bytes =
            name == std::string_view(kCollections[0]) ? inflateZstd(*member) : std::move(*member);
        break;
    }
    // This also guards openCollection, where sqlite3_malloc64 returns null for a size of 0 and the
    // refusal would speak of memory.
    if (bytes.empty()) refuse("这个压缩包里没有卡片记录");
    const nimbra::SqliteDb db = openCollection(bytes);
    const auto names = fieldNames(db.get());
    const auto decks = deckNames(db.get());
    // Each note's deck: that of its first card.
    std::map<std::int64_t, std::int64_t> deckOf;
    // The cards of a note arrive by ord and emplace keeps the first value for a key, which picks
    // the first card's deck. The result is not checked: if the query fails, the notes are still
    // read, under the empty deck name.
    nimbra::query(db.get(), "SELECT nid, did FROM cards ORDER BY nid, ord", [&](sqlite3_stmt* s) {
        if (deckOf.size() <= kMaxNotes)
            deckOf.emplace(sqlite3_column_int64(s, 0), sqlite3_column_int64(s, 1));
    });

    // The notes by type, in the order they were added (their ids are their creation times).
    std::map<std::int64_t, std::size_t> counts;
    // Filled together with noteIds, so one index serves both.
    std::vector<std::pair<std::int64_t, std::string>> notes;
    std::vector<std::int64_t> noteIds;
    const int read = nimbra::query(
        db.get(), "SELECT mid, flds, id FROM notes ORDER BY id", [&](sqlite3_stmt* s) {
            // Storing stops one note past the limit, which lets the check below tell 200001 notes
            // from exactly 200000.
            if (notes.size() > kMaxNotes) return;
            notes.emplace_back(sqlite3_column_int64(s, 0), nimbra::columnText(s, 1));
            noteIds.push_back(sqlite3_column_int64(s, 2));
        });
    if (read != SQLITE_OK) refuse("卡片包里的记录不是这种卡片包的格式");
    if (notes.size() > kMaxNotes) refuse("卡片包里的笔记超过 200000 条，不像是一个词表");
    for (const auto& note : notes) ++counts[note.first];
    if (counts.empty()) refuse("卡片包里没有笔记");
    // Needs at least one count, hence the refusal above. On a tie the first maximum wins, and the
    // map is ordered by type id: {5: 10, 9: 10} gives 5.
    const std::int64_t commonest =
        std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
            return a.second < b.second;
        })->first;

    AnkiNotes out;
    // The type may have no names on record; its fields are then numbered further down.
    if (const auto it = names.find(commonest); it != names.end()) out.fields = it->second;
    std::size_t bytesRead = 0;
    std::map<std::string, std::size_t> deckIndex;
    for (std::size_t n = 0; n < notes.size(); ++n) {
        const auto& [type, fields] = notes[n];
        if (type != commonest) {
            ++out.otherNotes;
            continue;
        }
        // Its deck's place among the decks, in the order their notes were added.
        const auto did = deckOf.find(noteIds[n]);
        // A note without a card, or in a deck whose name is not known, goes under the empty deck
        // name.
        const auto named = did == deckOf.end() ? decks.end() : decks.find(did->second);
        const std::string deck = named == decks.end() ? "" : named->second;
        // Keyed by name, not id, so decks whose names come out the same are merged. A new name
        // gets the current size as its place, which is where push_back then puts it.
        const auto [at, added] = deckIndex.emplace(deck, out.decks.size());
        if (added) out.decks.push_back(deck);
        out.rowDeck.push_back(at->second);
        std::vector<std::string> row;
        std::string sound;
        std::size_t from = 0;
        for (;;) {
            const auto sep = fields.find('\x1f', from);
            // With no separator left, sep is npos and the length reaches past the end, so substr
            // takes the rest. An empty field still makes a cell, which keeps later cells in their
            // columns.
            const std::string_view field = std::string_view(fields).substr(from, sep - from);
            // Searches the raw field, since the stored cell has been through withoutSounds. Only
            // the note's first sound is kept.
            if (sound.empty()) sound = firstSound(field);
            row.push_back(withoutSounds(field));  // pictures go with the HTML
            bytesRead += row.back().size();
            if (sep == std::string::npos) break;
            from = sep + 1;
        }
        // Tested after each note, so the collected text exceeds the limit by one note at most
        // before the package is refused.
        if (bytesRead > kMaxImportBytes) refuse("卡片包里的文字超过 10 MB，不像是一个词表");
        out.rows.push_back(std::move(row));
        out.sounds.push_back(std::move(sound));
    }
    // The decks as the flashcard program lists them: by name.
    std::vector<std::size_t> byName(out.decks.size()), place(out.decks.size());
    for (std::size_t i = 0; i < byName.size(); ++i) byName[i] = i;
    std::sort(byName.begin(), byName.end(),
              [&](std::size_t a, std::size_t b) { return out.decks[a] < out.decks[b]; });
    std::vector<std::string> sorted;
    for (std::size_t i = 0; i < byName.size(); ++i) {
        place[byName[i]] = i;
        sorted.push_back(out.decks[byName[i]]);
    }
    out.decks = std::move(sorted);
    for (std::size_t& d : out.rowDeck) d = place[d];
    // A row may have more cells than the type has names, so the longest row sets the number of
    // fields; the added names are empty until they are numbered below.
    for (const auto& row : out.rows) out.fields.resize(std::max(out.fields.size(), row.size()));
    out.samples.resize(out.fields.size());
    for (std::size_t i = 0; i < out.fields.size(); ++i) {
        if (out.fields[i].empty()) out.fields[i] = "字段 " + std::to_string(i + 1);
        for (const auto& row : out.rows) {
            // The assignment inside the condition stores each text tried and stops at the first
            // that is not empty. A field empty in all rows keeps an empty sample.
            if (i < row.size() && !(out.samples[i] = plainText(row[i])).empty()) break;
        }
        // The size is in bytes and most Chinese characters take three, so about 20 of them fit
        // uncut.
        if (out.samples[i].size() > 60)
            out.samples[i] = nimbra::TruncateUtf8(out.samples[i], 60) + "…";
    }
    // Comes last because it reads the finished names and samples, by then equally many.
    out.roles = guessRoles(out);
    return out;
}

// A role not listed, "none" included, gets an empty heading, so its column keeps its place in the
// heading row.
std::string_view roleHeading(std::string_view role) {
    if (role == "word") return "单词";
    if (role == "meaning") return "释义";
    if (role == "phonetic") return "音标";
    if (role == "example") return "例句";
    if (role == "pos") return "词性";
    return "";
}

// Only the rows and the vectors parallel to them are filtered; fields, samples, roles and
// otherNotes remain those of the whole package. The kept rows all point to deck 0, the one deck
// left. A deck out of range gives no rows and one deck with an empty name.
AnkiNotes notesOfDeck(const AnkiNotes& notes, std::size_t deck) {
    AnkiNotes out = notes;
    out.rows.clear();
    out.sounds.clear();
    out.rowDeck.clear();
    out.decks = {deck < notes.decks.size() ? notes.decks[deck] : ""};
    for (std::size_t i = 0; i < notes.rows.size(); ++i) {
        if (notes.rowDeck[i] != deck) continue;
        out.rows.push_back(notes.rows[i]);
        out.sounds.push_back(notes.sounds[i]);
        out.rowDeck.push_back(0);
    }
    return out;
}

// The heading takes row 0, so note i stands at i + 1. The roles come from the argument and not
// from notes.roles, which lets a caller pass a changed choice.
std::vector<std::vector<std::string>> rowsWithRoles(const AnkiNotes& notes,
                                                    const std::vector<std::string>& roles) {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> heading;
    for (const std::string& role : roles) heading.emplace_back(roleHeading(role));
    rows.push_back(std::move(heading));
    rows.insert(rows.end(), notes.rows.begin(), notes.rows.end());
    return rows;
}

std::map<std::string, std::string> soundsByText(const AnkiNotes& notes) {
    std::map<std::string, std::string> out;
    for (std::size_t i = 0; i < notes.rows.size() && i < notes.sounds.size(); ++i) {
        if (notes.sounds[i].empty()) continue;
        // Each cell leads to its note's sound, so the lookup works whichever field is taken for
        // the word. A text found in several notes keeps the first one's sound, and a lookup must
        // fold its text the same way.
        for (const std::string& cell : notes.rows[i])
            out.emplace(foldToTyped(plainText(cell)), notes.sounds[i]);
    }
    return out;
}

// Only what follows the last dot counts, in any case: "Cat.MP3" gives "mp3". An empty answer makes
// ankiPackageMedia pass the name over.
std::string recordingKind(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return "";
    const std::string kind = nimbra::AsciiLower(name.substr(dot + 1));
    for (const char* known : {"mp3", "ogg", "oga", "wav", "m4a", "opus"}) {
        if (kind == known) return kind;
    }
    return "";
}

// Hands over one recording at a time, in the order of names, and returns how many it told. One
// that is missing, unreadable or too large is passed over without stopping the rest.
std::size_t ankiPackageMedia(
    const std::filesystem::path& file, const std::vector<std::string>& names,
    const std::function<void(const std::string& name, const std::string& bytes)>& each) {
    const nimbra::ZipPtr zip = nimbra::OpenZipFile(file);
    if (!zip) return 0;
    const MediaMap map = mediaMap(zip.get());
    std::uint64_t total = 0;
    std::size_t told = 0;
    for (const std::string& name : names) {
        if (name.empty() || recordingKind(name).empty()) continue;
        const auto member = map.members.find(name);
        if (member == map.members.end()) continue;
        // The packed member is held to the same limit as the unpacked recording.
        auto bytes = nimbra::ReadZipMember(zip.get(), member->second.c_str(), kMaxRecordingBytes);
        if (!bytes) continue;
        if (map.compressed) {
            try {
                bytes = inflateZstd(*bytes, kMaxRecordingBytes);
            } catch (const std::invalid_argument&) {
                continue;
            }
        }
        if (bytes->empty() || bytes->size() > kMaxRecordingBytes) continue;
        total += bytes->size();
        // The recording that would pass the total is not handed over, and the loop ends there, so
        // smaller ones after it are not tried.
        if (total > kMaxAllRecordingBytes) break;
        each(name, *bytes);
        ++told;
    }
    return told;
}

}  // namespace quillmere
