/*
 * Stores audio files under names derived from their bytes and maps words to those names, in one
 * general map and one map per voice. load() fills the maps from two JSON files; add() and
 * addToVoice() put the bytes on disk, then change the maps in memory, and those changes last only
 * once write() has run. When restoring a backup, keep() has to place the audio before merge() or
 * mergeVoices(), which skip entries whose file is absent.
 */
#include "app/recordings.h"

#include <glib.h>

#include <nlohmann/json.hpp>

#include "base/app_paths.h"
#include "base/ascii.h"
#include "base/file_io.h"
#include "base/json_read.h"
#include "base/utf8.h"
#include "library/anki_package.h"

namespace quillmere {
namespace {

constexpr const char* kIndex = Recordings::kIndexName;

// A recording's name: its content's SHA-256 (32 hex digits of it) and its kind.
std::string nameFor(const std::string& bytes, const std::string& kind) {
    gchar* sum = g_compute_checksum_for_data(
        G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
    // The digest is 64 lower-case hex digits; the first 32, a dot and "mp3" make a 36-character
    // name. isRecordingName() relies on this layout, so the two must change together.
    const std::string name = std::string(sum).substr(0, 32) + "." + kind;
    g_free(sum);
    return name;
}

// The entries of an index's JSON that name a recording this store makes.
void readIndex(const nlohmann::json& json, std::map<std::string, std::string>& into, bool replace) {
    if (!json.is_object()) return;
    for (const auto& [word, file] : json.items()) {
        // An unusable entry is dropped by itself and the rest still load. The name test also keeps
        // a value such as "../x" from becoming a path under the folder.
        if (!file.is_string() || !Recordings::isRecordingName(file.get_ref<const std::string&>()))
            continue;
        // Two spellings can fold to one key: "Ice-cream" and "ice cream" both give "ice cream".
        // When replacing, the one read later wins.
        if (replace)
            into[Recordings::keyOf(word)] = file.get<std::string>();
        else
            into.emplace(Recordings::keyOf(word), file.get<std::string>());
    }
}

bool soundVoiceName(const std::string& name) {
    // The limit counts bytes, so 32 Chinese characters of three bytes each just fit in 96. Invalid
    // UTF-8 is refused because dump() in write() would throw on it.
    return !name.empty() && name.size() <= Recordings::kMaxVoiceNameBytes &&
           nimbra::IsValidUtf8(name) && name.find_first_of("\n\r\t") == std::string::npos;
}

// A file of ours read as JSON; one that is not what this program writes is kept aside.
std::optional<nlohmann::json> readOwnJson(const std::filesystem::path& file) {
    std::string text;
    if (!nimbra::ReadFileBytes(file, text)) return std::nullopt;
    nlohmann::json json;
    try {
        json = nimbra::ParseJson(text);
    } catch (const std::exception&) {
    }
    // A failed parse leaves `json` null, so this one test catches both broken text and valid JSON
    // of another type, such as an array.
    if (!json.is_object()) {
        // Not a file this program wrote as it is now: kept aside, never written over.
        nimbra::MoveAsideNumbered(file, ".damaged");
        return std::nullopt;
    }
    return json;
}

}  // namespace

void Recordings::load() {
    // Entries added or merged since the last write() are lost here.
    index_.clear();
    voices_.clear();
    if (const auto json = readOwnJson(folder_ / kIndex)) readIndex(*json, index_, true);
    if (const auto json = readOwnJson(folder_ / kVoicesName)) {
        for (const auto& [voice, words] : json->items()) {
            // The voice is created before its words are read, so one without a usable entry is
            // still listed by voices(), with a count of 0.
            if (soundVoiceName(voice)) readIndex(words, voices_[voice], true);
        }
    }
}

std::optional<std::string> Recordings::fileFor(std::string_view word,
                                               std::string_view voice) const {
    const std::string key = keyOf(word);
    const auto in = [&](const Index& index) -> std::optional<std::string> {
        const auto it = index.find(key);
        if (it == index.end()) return std::nullopt;
        return it->second;
    };
    if (!voice.empty()) {
        if (const auto named = voices_.find(std::string(voice)); named != voices_.end()) {
            if (auto file = in(named->second)) return file;
        }
    }
    if (auto file = in(index_)) return file;
    // The map is ordered by the bytes of the voice names, so the pick does not depend on which
    // voice was added first.
    for (const auto& [name, index] : voices_) {
        if (auto file = in(index)) return file;
    }
    return std::nullopt;
}

bool Recordings::addToVoice(const std::string& voice, std::string_view word,
                            const std::string& bytes, const std::string& kind) {
    if (!soundVoiceName(voice) || word.empty() || bytes.empty() ||
        recordingKind("." + kind).empty())
        return false;
    const std::string name = nameFor(bytes, kind);
    if (!hold(name, bytes)) return false;
    // Only the mapping is replaced. The earlier file stays in the folder, where another word or
    // voice may still name it.
    voices_[voice][keyOf(word)] = name;
    return true;
}

std::vector<std::pair<std::string, std::size_t>> Recordings::voices() const {
    std::vector<std::pair<std::string, std::size_t>> out;
    for (const auto& [name, index] : voices_) out.emplace_back(name, index.size());
    return out;
}

std::size_t Recordings::size() const {
    std::size_t n = index_.size();
    // A word is counted once per map: "cat" in the general index and in two voices adds 3.
    for (const auto& [name, index] : voices_) n += index.size();
    return n;
}

std::pair<std::size_t, std::uintmax_t> Recordings::footprint() const {
    std::size_t files = 0;
    std::uintmax_t bytes = 0;
    std::error_code ec;
    // This counts files on disk, not entries: one shared by two words counts once, and one that no
    // index names counts too. A missing folder sets `ec` and gives {0, 0}.
    for (const auto& entry : std::filesystem::directory_iterator(folder_, ec)) {
        if (!isRecordingName(entry.path().filename().string())) continue;
        std::error_code sized;
        const auto n = entry.file_size(sized);
        if (sized) continue;
        ++files;
        bytes += n;
    }
    return {files, bytes};
}

bool Recordings::add(std::string_view word, const std::string& bytes, const std::string& kind) {
    if (word.empty() || bytes.empty() || recordingKind("." + kind).empty()) return false;
    const std::string name = nameFor(bytes, kind);
    // The file comes before the mapping, so a failed write leaves the word with the recording it
    // had.
    if (!hold(name, bytes)) return false;
    index_[keyOf(word)] = name;
    return true;
}

bool Recordings::hold(const std::string& name, const std::string& bytes) {
    if (!nimbra::EnsurePrivateDir(folder_)) return false;
    std::error_code ec;
    // The same recording is kept once, whichever words, lists and voices name it; write()
    // flushes what was added before an index names it.
    return std::filesystem::exists(folder_ / name, ec) ||
           nimbra::ReplaceFileUnflushed(folder_ / name, bytes);
}

bool Recordings::keep(const std::string& name, const std::string& bytes) {
    // The name test runs first, so the kind taken from the name is known to be its exact ending.
    // Hashing the bytes again then exposes a renamed or altered file.
    if (!isRecordingName(name) || bytes.empty() || nameFor(bytes, recordingKind(name)) != name)
        return false;
    return hold(name, bytes);
}

namespace {

// The entries of `json` that name a recording the folder holds, for words `into` lacks.
bool mergeIndex(const nlohmann::json& json, const std::filesystem::path& folder,
                std::map<std::string, std::string>& into) {
    std::map<std::string, std::string> read;
    readIndex(json, read, true);
    bool added = false;
    for (const auto& [key, file] : read) {
        std::error_code ec;
        // emplace() leaves a word's present recording alone. It stands left of || because on the
        // right it would be skipped after the first addition, and later entries would be lost.
        if (std::filesystem::exists(folder / file, ec))
            added = into.emplace(key, file).second || added;
    }
    return added;
}

std::optional<nlohmann::json> parsed(const std::string& text) {
    try {
        return nimbra::ParseJson(text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

bool Recordings::merge(const std::string& indexText) {
    const auto json = parsed(indexText);
    return json && mergeIndex(*json, folder_, index_);
}

bool Recordings::mergeVoices(const std::string& voicesText) {
    const auto json = parsed(voicesText);
    if (!json || !json->is_object()) return false;
    bool added = false;
    for (const auto& [voice, words] : json->items()) {
        // mergeIndex() is on the left for the same reason: every acceptable voice must be merged,
        // even once `added` is true.
        if (soundVoiceName(voice)) added = mergeIndex(words, folder_, voices_[voice]) || added;
    }
    return added;
}

bool Recordings::write() {
    // Starting from an object makes an empty index save as {}; a default value would save as null,
    // which load() would move aside as damaged.
    nlohmann::json json = nlohmann::json::object();
    for (const auto& [word, file] : index_) json[word] = file;
    nlohmann::json voices = nlohmann::json::object();
    for (const auto& [voice, index] : voices_) {
        for (const auto& [word, file] : index) voices[voice][word] = file;
    }
    // The voices file is left out only when there are no voices and no such file yet. If one
    // exists it is rewritten even as {}, so old voices do not return at the next load().
    std::error_code ec;
    // The recordings added since are on disk before an index names them.
    return nimbra::EnsurePrivateDir(folder_) && nimbra::FlushFileSystemOf(folder_) &&
           nimbra::ReplaceFileAtomically(folder_ / kIndex, json.dump(1)) &&
           (voices_.empty() && !std::filesystem::exists(folder_ / kVoicesName, ec)
                ? true
                : nimbra::ReplaceFileAtomically(folder_ / kVoicesName, voices.dump(1)));
}

std::string Recordings::keyOf(std::string_view word) {
    // "Well_Known" and "well-known" both become "well known". Separators are swapped one for one,
    // never removed, so "wellknown" remains a different key.
    std::string key = nimbra::AsciiLower(word);
    for (char& c : key) c = c == '_' || c == '-' ? ' ' : c;
    return key;
}

bool Recordings::isRecordingName(std::string_view name) {
    const auto dot = name.find('.');
    // A name without a dot fails here too, since npos is not 32. The second search refuses names
    // with two dots.
    if (dot != 32 || name.find('.', dot + 1) != std::string_view::npos) return false;
    for (std::size_t i = 0; i < dot; ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return !recordingKind(name).empty() && recordingKind(name) == name.substr(dot + 1);
}

}  // namespace quillmere
