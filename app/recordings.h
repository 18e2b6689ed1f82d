// Recorded pronunciations the learner brought (a flashcard package's sounds): each kept once in
// the data folder under a name made from its content, and an index from word to recording.
// Said words use a recording where one is known, the voice where not.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace quillmere {

class Recordings {
  public:
    explicit Recordings(std::filesystem::path folder) : folder_(std::move(folder)) {}

    // Reads the index; a missing one is an empty index, and so is a damaged one, kept aside.
    void load();
    // The recording's file name for `word` (its spelling, as keyOf() takes it), or nothing.
    std::optional<std::string> fileFor(std::string_view word) const;
    // Keeps `bytes` (a recording of `kind`: mp3, ogg ...) as the word's, replacing what it had;
    // false when it cannot be written. write() keeps the index.
    bool add(std::string_view word, const std::string& bytes, const std::string& kind);
    bool write();
    // A recording from a backup by its name: kept when its bytes are what the name says (the
    // name is made from them); false otherwise.
    bool keep(const std::string& name, const std::string& bytes);
    // Adds the entries of another index's text (a backup's) that name a recording the folder
    // holds, for words without one; false when it adds none.
    bool merge(const std::string& indexText);

    static constexpr const char* kIndexName = "index.json";
    const std::filesystem::path& folder() const { return folder_; }
    std::size_t size() const { return index_.size(); }

    // The index's key for a word: any case, and spaces, underscores and hyphens alike.
    static std::string keyOf(std::string_view word);
    // Whether `name` is the name of a recording this store makes (hex digits, a dot, a kind):
    // nothing else is ever looked up in the folder.
    static bool isRecordingName(std::string_view name);

  private:
    std::filesystem::path folder_;
    std::map<std::string, std::string> index_;  // keyOf(word) -> file name
};

}  // namespace quillmere
