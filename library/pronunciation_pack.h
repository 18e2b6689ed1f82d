// A pronunciation pack: a zip of recordings named by their word ("abandon.mp3",
// "look_forward_to.ogg"), each word's own recording, for any list that has the word.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillmere {

struct PackRecording {
    std::string word;    // from the file's name, as written there (spaces for _)
    std::string member;  // the zip member
    std::string kind;    // mp3, ogg ...
};

struct Pack {
    std::vector<PackRecording> recordings;
    std::size_t skipped = 0;  // files that are no word's recording
};

// The pack's recordings when the file is such a pack: a zip whose files (folders aside) are
// more recordings with a word for a name than anything else; nothing for any other file. Bounded:
// at most 20,000 recordings are listed.
std::optional<Pack> pronunciationPack(const std::filesystem::path& file);

// Each recording's bytes, told to `each` with it, within the bounds of a recording (5 MB each,
// 500 MB in all); the member names come from pronunciationPack(), never from elsewhere.
std::size_t packRecordingBytes(
    const std::filesystem::path& file, const std::vector<PackRecording>& recordings,
    const std::function<void(const PackRecording&, const std::string& bytes)>& each);

}  // namespace quillmere
