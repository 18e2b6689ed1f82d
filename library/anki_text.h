// The notes a flashcard program exports as plain text: "#key:value" lines first
// (#separator:tab, #html:true, #tags column:3, #deck column:2 ...), then a note per record, its
// fields split by the separator; a field in double quotes may hold the separator or line breaks
// ("" for a quote). Sounds ([sound:name]) are taken out of the text, never shown.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

// The notes' fields as rows, the program's own columns (tags, deck, note type, id) left out;
// nothing when the text does not begin with such header lines.
std::optional<std::vector<std::vector<std::string>>> ankiTextRows(std::string_view text);

// The text without its [sound:...] references.
std::string withoutSounds(std::string_view text);

}  // namespace quillmere
