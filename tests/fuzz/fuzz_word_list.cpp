// Any bytes as a word list: the line parser, the loader, the word count and the display name;
// and as a learner's file to import, whose written list must load back to the same words.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <stdexcept>

#include "host/virtual_fs.h"
#include "library/book_registry.h"
#include "library/word_import.h"
#include "library/word_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::uint64_t lines = quillmere::countWordLines(text);
    quillmere::bookDisplayName(text, "id");
    const quillmere::WordEntry single = quillmere::parseWordLine(text);
    if (single.spelling.size() + single.pos.size() + single.meaning.size() + single.phrases.size() +
            single.phonetic.size() >
        text.size()) {
        std::abort();  // fields are pieces of the line, never more
    }
    nimbra::VirtualFS vfs;
    if (!text.empty()) vfs.Add("/words/fuzz.txt", text, "");
    const auto book = quillmere::loadWordList("/nowhere/fuzz.txt", "fuzz", vfs);
    if (book) {
        if (book->entries.empty() || book->entries.size() > lines) std::abort();
        for (const auto& entry : book->entries) {
            // Every word can be typed: not empty, not runaway, no control characters.
            if (entry.spelling.empty() || entry.spelling.size() > quillmere::kMaxSpellingBytes) {
                std::abort();
            }
            for (unsigned char c : entry.spelling) {
                if (c < 0x20 && c != '\t') std::abort();
            }
        }
    }
    try {
        const quillmere::ImportedList imported = quillmere::parseImportedList(text);
        const std::string written = quillmere::formatWordList("fuzz", imported.entries);
        const auto back = quillmere::wordListFromText(written, "fuzz");
        if (!back || back->entries.size() != imported.entries.size()) std::abort();
        for (std::size_t i = 0; i < imported.entries.size(); ++i) {
            if (back->entries[i].spelling != imported.entries[i].spelling) std::abort();
        }
    } catch (const std::invalid_argument&) {
        // Refused with a reason: the learner is told, nothing is written.
    }
    quillmere::bookNameFromFile(text);
    return 0;
}
