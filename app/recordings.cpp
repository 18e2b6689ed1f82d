#include "app/recordings.h"

#include <glib.h>

#include <nlohmann/json.hpp>

#include "base/app_paths.h"
#include "base/ascii.h"
#include "base/file_io.h"
#include "base/json_read.h"
#include "library/anki_package.h"

namespace quillmere {
namespace {

constexpr const char* kIndex = Recordings::kIndexName;

// A recording's name: its content's SHA-256 (32 hex digits of it) and its kind.
std::string nameFor(const std::string& bytes, const std::string& kind) {
    gchar* sum = g_compute_checksum_for_data(
        G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
    const std::string name = std::string(sum).substr(0, 32) + "." + kind;
    g_free(sum);
    return name;
}

}  // namespace

void Recordings::load() {
    index_.clear();
    std::string text;
    if (!nimbra::ReadFileBytes(folder_ / kIndex, text)) return;
    nlohmann::json json;
    try {
        json = nimbra::ParseJson(text);
    } catch (const std::exception&) {
    }
    if (!json.is_object()) {
        // Not an index this program wrote as it is now: kept aside, never written over.
        nimbra::MoveAsideNumbered(folder_ / kIndex, ".damaged");
        return;
    }
    for (const auto& [word, file] : json.items()) {
        if (file.is_string() && isRecordingName(file.get_ref<const std::string&>()))
            index_[keyOf(word)] = file.get<std::string>();
    }
}

std::optional<std::string> Recordings::fileFor(std::string_view word) const {
    const auto it = index_.find(keyOf(word));
    if (it == index_.end()) return std::nullopt;
    return it->second;
}

bool Recordings::add(std::string_view word, const std::string& bytes, const std::string& kind) {
    if (word.empty() || bytes.empty() || recordingKind("." + kind).empty()) return false;
    const std::string name = nameFor(bytes, kind);
    if (!nimbra::EnsurePrivateDir(folder_)) return false;
    std::error_code ec;
    // The same recording is kept once, whichever words and lists name it.
    if (!std::filesystem::exists(folder_ / name, ec) &&
        !nimbra::ReplaceFileAtomically(folder_ / name, bytes))
        return false;
    index_[keyOf(word)] = name;
    return true;
}

bool Recordings::keep(const std::string& name, const std::string& bytes) {
    if (!isRecordingName(name) || bytes.empty() || nameFor(bytes, recordingKind(name)) != name)
        return false;
    if (!nimbra::EnsurePrivateDir(folder_)) return false;
    std::error_code ec;
    return std::filesystem::exists(folder_ / name, ec) ||
           nimbra::ReplaceFileAtomically(folder_ / name, bytes);
}

bool Recordings::merge(const std::string& indexText) {
    nlohmann::json json;
    try {
        json = nimbra::ParseJson(indexText);
    } catch (const std::exception&) {
        return false;
    }
    if (!json.is_object()) return false;
    bool added = false;
    for (const auto& [word, file] : json.items()) {
        if (!file.is_string() || !isRecordingName(file.get_ref<const std::string&>())) continue;
        std::error_code ec;
        if (!std::filesystem::exists(folder_ / file.get<std::string>(), ec)) continue;
        added = index_.emplace(keyOf(word), file.get<std::string>()).second || added;
    }
    return added;
}

bool Recordings::write() {
    nlohmann::json json = nlohmann::json::object();
    for (const auto& [word, file] : index_) json[word] = file;
    return nimbra::EnsurePrivateDir(folder_) &&
           nimbra::ReplaceFileAtomically(folder_ / kIndex, json.dump(1));
}

std::string Recordings::keyOf(std::string_view word) {
    std::string key = nimbra::AsciiLower(word);
    for (char& c : key) c = c == '_' || c == '-' ? ' ' : c;
    return key;
}

bool Recordings::isRecordingName(std::string_view name) {
    const auto dot = name.find('.');
    if (dot != 32 || name.find('.', dot + 1) != std::string_view::npos) return false;
    for (std::size_t i = 0; i < dot; ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return !recordingKind(name).empty() && recordingKind(name) == name.substr(dot + 1);
}

}  // namespace quillmere
