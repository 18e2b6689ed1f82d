// The text of a list's cell as people's files hold it (flashcard exports with HTML, curly quotes
// from word processors, full-width letters from Chinese input methods) made plain.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

// The cell's text without HTML tags or entities, with runs of white space as one space. Line
// breaks and block tags (<br>, <div>, <p>, <li>) end a piece: the pieces are the cell's
// senses, each trimmed, none empty.
std::vector<std::string> plainPieces(std::string_view cell);

// The text without spaces and tabs at either end.
std::string trim(std::string_view text);

// The pieces as one line, joined by a space.
std::string plainText(std::string_view cell);

// What a learner types for the text: curly quotes and apostrophes as ' and ", full-width
// letters, digits and punctuation as ASCII, the ideographic space as a space, a letter with an
// accent as the letter without it (café is typed cafe).
std::string foldToTyped(std::string_view text);

// A Latin letter with a diacritic (À–ɏ, not × or ÷).
bool isAccentedLatin(char32_t c);

// Decodes the UTF-8 sequence at text[i] (advancing i); U+FFFD for a broken byte.
char32_t nextCodePoint(std::string_view text, std::size_t& i);
void appendUtf8(std::string& out, char32_t c);

// A Han character or CJK punctuation: where Chinese begins in a line.
bool isCjk(char32_t c);
// Whether the text holds any such character.
bool hasCjk(std::string_view text);

}  // namespace quillmere
