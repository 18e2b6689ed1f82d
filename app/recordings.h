// Recorded pronunciations the learner brought: each kept once in the data folder under a name
// made from its content; an index from word to recording for a flashcard package's sounds, and
// one per named voice (a pronunciation pack, "牛津英音（我的录音）"). Said words use a recording
// where one is known, the synthesised voice where not.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillmere {

class Recordings {
  public:
    explicit Recordings(std::filesystem::path folder) : folder_(std::move(folder)) {}

    // Reads the index; a missing one is an empty index, and so is a damaged one, kept aside.
    void load();
    // The recording's file name for `word` (its spelling, as keyOf() takes it), or nothing:
    // the named voice `voice`'s when it has the word, else a package's, else the first named
    // voice's that has it.
    std::optional<std::string> fileFor(std::string_view word, std::string_view voice = {}) const;
    // Keeps `bytes` as the word's in the named voice `voice`.
    bool addToVoice(const std::string& voice, std::string_view word, const std::string& bytes,
                    const std::string& kind);
    // The named voices and how many words each has.
    std::vector<std::pair<std::string, std::size_t>> voices() const;
    // The recordings' files and their bytes, as a backup would carry them.
    std::pair<std::size_t, std::uintmax_t> footprint() const;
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
    // The same for the named voices' text (voices.json).
    bool mergeVoices(const std::string& voicesText);

    static constexpr const char* kIndexName = "index.json";
    // {"<voice>": {"<word>": "<file>"}}
    static constexpr const char* kVoicesName = "voices.json";
    static constexpr std::size_t kMaxVoiceNameBytes = 96;
    const std::filesystem::path& folder() const { return folder_; }
    // Words with a recording, in the index and the named voices.
    std::size_t size() const;

    // The index's key for a word: any case, and spaces, underscores and hyphens alike.
    static std::string keyOf(std::string_view word);
    // Whether `name` is the name of a recording this store makes (hex digits, a dot, a kind):
    // nothing else is ever looked up in the folder.
    static bool isRecordingName(std::string_view name);

  private:
    // The recording's file under `name`, written unless it is there.
    bool hold(const std::string& name, const std::string& bytes);

    std::filesystem::path folder_;
    using Index = std::map<std::string, std::string>;  // keyOf(word) -> file name
    Index index_;
    std::map<std::string, Index> voices_;
};

}  // namespace quillmere
