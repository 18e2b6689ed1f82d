/*
 * Reads a zip of sound files named after words, in two steps that each open the archive anew.
 * pronunciationPack looks at entry names alone and returns the usable recordings with a count of
 * those passed over, or nothing if the zip does not open or does not look like a pack.
 * packRecordingBytes then loads chosen recordings by their full member path and hands them to the
 * callback one by one.
 */
#include "library/pronunciation_pack.h"

#include <zip.h>

#include "base/utf8.h"
#include "base/zip_io.h"
#include "library/anki_package.h"

namespace quillmere {
namespace {

constexpr std::size_t kMaxPackRecordings = 20'000;

// A word as a file name may carry it: letters, digits, spaces, ' and . and the joiners.
bool isWordName(std::string_view name) {
    // The length is in bytes. Only ASCII letters pass, and one is required, so "001" is refused.
    if (name.empty() || name.size() > 64 || !nimbra::IsValidUtf8(name)) return false;
    bool letter = false;
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z')) {
            letter = true;
        } else if (!(u >= '0' && u <= '9') && c != ' ' && c != '_' && c != '-' && c != '\'' &&
                   c != '.') {
            return false;
        }
    }
    return letter;
}

}  // namespace

std::optional<Pack> pronunciationPack(const std::filesystem::path& file) {
    const nimbra::ZipPtr zip = nimbra::OpenZipFile(file);
    if (!zip) return std::nullopt;
    Pack pack;
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw = zip_get_name(zip.get(), static_cast<zip_uint64_t>(i), 0);
        if (!raw) continue;
        const std::string member = raw;
        if (member.empty() || member.back() == '/') continue;  // a folder
        // Without a '/', npos + 1 wraps to 0 and the whole name is kept.
        std::string base = member.substr(member.find_last_of('/') + 1);
        const std::string kind = recordingKind(base);
        const auto dot = base.rfind('.');
        const std::string word = dot == std::string::npos ? base : base.substr(0, dot);
        // The leading dot needs its own test, since a name like "._apple" satisfies isWordName.
        if (kind.empty() || !isWordName(word) || base.front() == '.') {
            // Weighed against the recordings at the end: four beside three skipped make a pack,
            // three beside three do not.
            ++pack.skipped;
            continue;
        }
        // Ends the scan without refusing the pack; later entries are neither listed nor counted as
        // skipped.
        if (pack.recordings.size() == kMaxPackRecordings) break;
        std::string spaced = word;
        for (char& c : spaced) c = c == '_' ? ' ' : c;
        pack.recordings.push_back({spaced, member, kind});
    }
    // More recordings than anything else: a zip of something else with a few sounds is no pack.
    if (pack.recordings.empty() || pack.recordings.size() <= pack.skipped) return std::nullopt;
    return pack;
}

std::size_t packRecordingBytes(
    const std::filesystem::path& file, const std::vector<PackRecording>& recordings,
    const std::function<void(const PackRecording&, const std::string& bytes)>& each) {
    const nimbra::ZipPtr zip = nimbra::OpenZipFile(file);
    if (!zip) return 0;
    std::uint64_t total = 0;
    std::size_t told = 0;
    for (const PackRecording& r : recordings) {
        const auto bytes = nimbra::ReadZipMember(zip.get(), r.member.c_str(), kMaxRecordingBytes);
        // Passed over without being counted, so the result can be lower than the number of
        // recordings asked for.
        if (!bytes || bytes->empty()) continue;
        total += bytes->size();
        // Checked before the callback, so the recording that crosses the limit is not delivered
        // and later ones are not tried.
        if (total > kMaxAllRecordingBytes) break;
        each(r, *bytes);
        ++told;
    }
    return told;
}

}  // namespace quillmere
