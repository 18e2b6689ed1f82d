/*
 * Turns one line or table row of an imported list into a WordEntry. The readers differ in what
 * they have to go by: columns already named by headings, cells without headings that are judged by
 * their form, or a bare line in which the end of the word must be found. They fill a RawWord,
 * whose cells may still hold several senses or examples. finishWord then cleans it and splits
 * those cells, joining the results with "¦" in the entry's strings. spellingProblem judges a
 * spelling in the form finishWord gives it.
 */
#include "library/list_line.h"

#include <algorithm>
#include <array>

#include "base/ascii.h"
#include "library/list_text.h"
#include "library/word_list.h"

namespace quillmere {
namespace {

// Two bytes in UTF-8, so it is searched for and skipped as a string, not as one char.
constexpr std::string_view kSenseBreak = "\u00a6";

// Takes any byte, also those of multi-byte characters, which may be negative as a char and are
// undefined input for std::isalpha.
bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The test for empty is needed because all_of is true of nothing.
bool isNumber(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The parts of speech word lists abbreviate, as written before the dot.
bool isPosName(std::string_view name) {
    // The size must follow the names: too small does not compile, too large adds empty names that
    // an empty string would match.
    static constexpr std::array<std::string_view, 20> kNames = {
        "n",   "v",   "vt",     "vi",  "adj",  "adv", "prep", "conj", "pron", "num",
        "art", "int", "interj", "aux", "abbr", "a",   "ad",   "det",  "pl",   "modal"};
    const std::string lower = nimbra::AsciiLower(name);
    return std::find(kNames.begin(), kNames.end(), lower) != kNames.end();
}

// The length of a part-of-speech group at the start of `text` ("n.", "vt.&vi.", "n./v."), or
// 0. What follows it must not be a letter: "adv.abc" is no part of speech.
std::size_t posPrefixLength(std::string_view text) {
    // `i` is where the next name starts and `matched` the end of the last good one. For "vt.&vi.
    // 瞄准" the first round gives 3 and the "&" moves `i` to 4; the second gives 7, and the space
    // ends the group.
    std::size_t i = 0;
    std::size_t matched = 0;
    for (;;) {
        std::size_t j = i;
        while (j < text.size() && isAsciiLetter(text[j])) ++j;
        // A joiner with no known name after it is not counted: "n./目标" gives 2.
        if (j == i || j >= text.size() || text[j] != '.' || !isPosName(text.substr(i, j - i)))
            break;
        matched = j + 1;
        std::size_t k = matched;
        if (k < text.size() && (text[k] == '/' || text[k] == '&' || text[k] == ',')) {
            ++k;
            while (k < text.size() && text[k] == ' ') ++k;
            i = k;
            continue;
        }
        break;
    }
    if (matched == 0) return 0;
    // Keeps "a.m." from being read as the adjective mark "a." followed by "m.".
    if (matched < text.size() && isAsciiLetter(text[matched])) return 0;
    return matched;
}

bool isPosOnly(std::string_view text) {
    const std::size_t n = posPrefixLength(text);
    return n > 0 && n == text.size();
}

// Dots inside a group stay: "vt.&vi." becomes "vt.&vi". readableMeaning in list_export.cpp puts
// the last dot back.
std::string posWithoutDot(std::string text) {
    while (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

bool looksLikePhonetic(std::string_view text) {
    // Asks for at least one byte between the marks; a lone "/" would otherwise be both its own
    // opening and closing.
    if (text.size() < 3) return false;
    const bool slashes = text.front() == '/' && text.back() == '/';
    const bool brackets = text.front() == '[' && text.back() == ']';
    if (!slashes && !brackets) return false;
    // Chinese in brackets, such as "[计算机]", is a remark and not a phonetic.
    return !hasCjk(text);
}

// The words of Latin letters in `text`, lower-cased.
std::vector<std::string> latinWords(std::string_view text) {
    // Anything but a letter ends a word, so "don't" counts as two words and Chinese text as none.
    std::vector<std::string> words;
    std::string word;
    for (const char c : text) {
        if (isAsciiLetter(c)) {
            word += nimbra::AsciiLower(c);
        } else if (!word.empty()) {
            words.push_back(std::move(word));
            word.clear();
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

// A sentence that shows the word in use: it names the word (or its stem) among at least two
// other words, or it is a whole English sentence.
bool looksLikeExample(std::string_view piece, const std::string& spelling) {
    const std::vector<std::string> words = latinWords(piece);
    // A phrase needs more text around it: "make up" is two words, so its example must have four. A
    // spelling without Latin letters still counts as one.
    const std::size_t own = std::max<std::size_t>(latinWords(spelling).size(), 1);
    if (words.size() < own + 2) return false;
    std::string lower = nimbra::AsciiLower(piece);
    std::string stem = nimbra::AsciiLower(spelling);
    // The stem is sought anywhere in the piece, not as a whole word: "study" is cut to "stud",
    // which "studied" contains. Spellings under four letters are kept whole, as their stems would
    // turn up in too many words.
    if (stem.size() >= 4) stem.pop_back();  // make → making, study → studied
    if (!stem.empty() && lower.find(stem) != std::string::npos) return true;
    // The piece cannot be empty here, since at least three words were found in it.
    const char last = piece.back();
    return !hasCjk(piece) && words.size() >= 4 && (last == '.' || last == '!' || last == '?');
}

// One meaning with its part of speech, written without the last dot; `pos` is empty when the text
// names none.
struct Sense {
    std::string pos;
    std::string text;
};

// Cuts from the end only, and repeats because a cut may bare a space or another separator: "目标； ,"
// loses the comma, then the space, then "；".
std::string trimSeparators(std::string_view text) {
    std::string out = trim(text);
    for (;;) {
        bool cut = false;
        for (const std::string_view sep : {";", ",", "；", "，", "、"}) {
            if (out.ends_with(sep)) {
                out.resize(out.size() - sep.size());
                cut = true;
            }
        }
        out = trim(out);
        if (!cut) return out;
    }
}

// The senses of one piece of meaning: "n. 目标；靶子 v. 瞄准" is two, and the program's own
// "v::瞄准" is read as written. Parts of speech are looked for inside a piece only when it is
// Chinese, so an English definition is never cut.
std::vector<Sense> sensesOf(std::string_view piece) {
    // In "n. 目标；靶子 v. 瞄准" the opening "n." sets the first part of speech. At the space before "v."
    // the text so far is stored as a sense and a new one begins, which takes "瞄准" at the end.
    std::vector<Sense> out;
    Sense current;
    std::size_t i = 0;
    const auto own = piece.find("::");
    // What stands before "::" must be short and made of letters, dots, "&" or "/", so a "::" that
    // comes later or follows Chinese divides nothing.
    if (own != std::string_view::npos && own > 0 && own <= 12 &&
        std::all_of(piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(own),
                    [](char c) { return isAsciiLetter(c) || c == '.' || c == '&' || c == '/'; })) {
        current.pos = posWithoutDot(std::string(piece.substr(0, own)));
        i = own + 2;
    } else if (const std::size_t n = posPrefixLength(piece)) {
        current.pos = posWithoutDot(std::string(piece.substr(0, n)));
        i = n;
    }
    const bool chinese = hasCjk(piece);
    std::size_t start = i;
    while (i < piece.size()) {
        std::size_t next = i;
        const char32_t c = nextCodePoint(piece, next);
        // A part of speech may begin only after one of these characters. Chinese itself is among
        // them, so "靶子v. 瞄准" is cut without a space, while a letter is not, so no cut falls inside
        // a Latin word.
        const bool boundary = c == U' ' || c == U';' || c == U'；' || c == U'，' || c == U'。' ||
                              c == U'、' || isCjk(c);
        std::size_t n = 0;
        // Inside a piece "a." starts no new sense; at the very beginning it is still taken as a
        // part of speech, by the test above.
        if (chinese && boundary && next < piece.size() && piece.substr(next, 2) != "a.")
            n = posPrefixLength(piece.substr(next));
        if (n > 0) {
            current.text = trimSeparators(piece.substr(start, next - start));
            if (!current.text.empty()) out.push_back(std::move(current));
            current = Sense{posWithoutDot(std::string(piece.substr(next, n))), {}};
            i = next + n;
            start = i;
            continue;
        }
        // Goes on by a whole code point, so that no cut can fall inside a UTF-8 character.
        i = next;
    }
    current.text = trimSeparators(piece.substr(start));
    if (!current.text.empty()) out.push_back(std::move(current));
    return out;
}

// Pieces split further at the lists' own sense break.
std::vector<std::string> senseBreaks(const std::string& piece) {
    // Empty parts are dropped: "放弃¦¦抛弃" gives two.
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const auto at = piece.find(kSenseBreak, start);
        std::string part = trim(piece.substr(start, at == std::string::npos ? at : at - start));
        if (!part.empty()) out.push_back(std::move(part));
        if (at == std::string::npos) return out;
        start = at + kSenseBreak.size();
    }
}

bool isWordPartChar(char32_t c) {
    // The test for ASCII must come before the cast: cut down to a char, U+0141 would pass for "A".
    return (c < 0x80 && (isAsciiLetter(static_cast<char>(c)) || c == U' ' || c == U'-' ||
                         c == U'\'' || c == U'.')) ||
           (c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A) || c == U'’' || c == U'‘' ||
           c == U'ʼ' || c == U'\u3000' || c == U'\u00A0' || c == U'\t' || isAccentedLatin(c);
}

// A tag that a web page sets before or after a word ("【高频】", "〔真题〕") is nothing to
// practise: the line is read without it.
constexpr std::pair<std::string_view, std::string_view> kTagBrackets[] = {{"【", "】"},
                                                                          {"〔", "〕"}};

// Goes round again after a cut, since tags of both kinds may follow one another in either order. A
// bracket that is never closed stays. The result is a view into the caller's text, which must
// outlive it.
std::string_view withoutLeadingTags(std::string_view line) {
    for (bool cut = true; cut;) {
        cut = false;
        for (const auto& [open, close] : kTagBrackets) {
            if (!line.starts_with(open)) continue;
            const auto at = line.find(close, open.size());
            if (at == std::string_view::npos) continue;
            line.remove_prefix(at + close.size());
            while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
                line.remove_prefix(1);
            cut = true;
        }
    }
    return line;
}

std::string withoutTrailingTags(std::string text) {
    for (bool cut = true; cut;) {
        cut = false;
        for (const auto& [open, close] : kTagBrackets) {
            if (!text.ends_with(close)) continue;
            const auto at = text.rfind(open);
            // The last opening bracket is the one that belongs to the closing one at the end, so
            // one tag goes at a time and text between two tags is kept.
            if (at == std::string::npos) continue;
            text = trim(std::string_view(text).substr(0, at));
            cut = true;
        }
    }
    return text;
}

// The error book's printout ends a line with how the word was missed ("（错 3 键，2026-12-30）"):
// that is no meaning of the word.
std::string withoutMissNote(std::string text) {
    constexpr std::string_view kOpen = "（错 ", kClose = "）";
    const auto at = text.rfind(kOpen);
    if (at == std::string::npos || !text.ends_with(kClose)) return text;
    const std::string_view note = std::string_view(text).substr(at + kOpen.size());
    // Both the digit and " 键" are asked for, so a remark in the same brackets, such as "（错 误用法）",
    // stays in the meaning.
    if (note.empty() || note[0] < '0' || note[0] > '9' ||
        note.find(" 键") == std::string_view::npos)
        return text;
    return trim(std::string_view(text).substr(0, at));
}

// "T恤衫", "X光", "U盘": capital letters glued to Chinese begin a meaning, not a word.
bool isLetterLedMeaning(std::string_view token) {
    return token.size() <= 2 &&
           std::all_of(token.begin(), token.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// "1. ", "1) ", "1、", "(1)", "（1）", "1．" and a bare "1 " before the word.
std::string_view withoutNumbering(std::string_view line) {
    // "（1）abandon" passes the bracket (3 bytes), the digit and the closing bracket (3 more), and
    // returns from byte 7. With no digits the line comes back untouched, so "(be) able" keeps its
    // bracket.
    std::size_t i = 0;
    bool open = false;
    for (const std::string_view o : {"(", "（"}) {
        if (line.starts_with(o)) {
            i = o.size();
            open = true;
        }
    }
    const std::size_t digits = i;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
    if (i == digits) return line;
    bool closed = false;
    for (const std::string_view c : {".", ")", "、", "．", "）", ":", "：", "]"}) {
        // One closing mark at most is taken, the first that fits.
        if (!closed && line.substr(i).starts_with(c)) {
            i += c.size();
            closed = true;
        }
    }
    if (open && !closed) return line;
    // Without a closing mark the number must be followed by a space or a tab, or end the line:
    // "3D" is left alone.
    if (!closed && i < line.size() && line[i] != ' ' && line[i] != '\t') return line;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    return line.substr(i);
}

}  // namespace

Column headingColumn(std::string_view cell) {
    std::string name = nimbra::AsciiLower(trim(cell));
    for (const std::string_view tail : {":", "："}) {
        if (name.ends_with(tail)) name.resize(name.size() - tail.size());
    }
    if (name.empty()) return Column::Unknown;
    // `has` finds a name anywhere in the heading, `is` wants the whole of it. Short names belong
    // under `is`: "id" as a part would also match "idiom".
    const auto has = [&](std::initializer_list<std::string_view> names) {
        return std::any_of(names.begin(), names.end(),
                           [&](std::string_view n) { return name.find(n) != std::string::npos; });
    };
    const auto is = [&](std::initializer_list<std::string_view> names) {
        return std::any_of(names.begin(), names.end(),
                           [&](std::string_view n) { return name == n; });
    };
    // The order of these tests decides headings that fit several: "英文例句" is an example and "单词释义"
    // a meaning, because Word is tried last. Moving a test changes how such columns are read.
    if (has({"序号", "编号"}) || is({"no", "no.", "#", "id", "index", "number", "num", "序"}))
        return Column::Number;
    if (has({"例句", "例子", "example", "sentence"})) return Column::Example;
    if (has({"音标", "phonetic", "pronunciation", "ipa"}) || is({"发音"})) return Column::Phonetic;
    if (has({"词性"}) || is({"pos", "part of speech", "part-of-speech"})) return Column::Pos;
    if (has({"释义", "中文", "解释", "意思", "词义", "翻译", "汉语", "meaning", "definition",
             "translation", "chinese"}) ||
        is({"back", "义"}))
        return Column::Meaning;
    if (has({"单词", "词汇", "英文", "英语", "生词", "word", "vocabulary", "spelling",
             "english"}) ||
        is({"term", "front", "词", "词条"}))
        return Column::Word;
    return Column::Unknown;
}

// headingColumn reads the six names back as the same columns, and "（未用）" as Unknown. The switch
// has no default, so a compiler can warn when a new Column is not handled.
std::string_view columnName(Column column) {
    switch (column) {
        case Column::Number:
            return "序号";
        case Column::Word:
            return "单词";
        case Column::Pos:
            return "词性";
        case Column::Phonetic:
            return "音标";
        case Column::Meaning:
            return "释义";
        case Column::Example:
            return "例句";
        case Column::Unknown:
            break;
    }
    return "（未用）";
}

RawWord wordFromTableRow(const std::vector<std::string>& cells,
                         const std::vector<Column>& columns) {
    RawWord raw;
    // Row and headings may differ in length: cells beyond the headings are ignored, and missing
    // ones leave their part empty. Where two columns share a kind, meanings and examples add up,
    // while for the word, part of speech and phonetic the last one stands.
    for (std::size_t i = 0; i < cells.size() && i < columns.size(); ++i) {
        switch (columns[i]) {
            case Column::Word:
                raw.spelling = cells[i];
                break;
            case Column::Pos:
                raw.pos = cells[i];
                break;
            case Column::Phonetic:
                raw.phonetic = cells[i];
                break;
            case Column::Meaning:
                raw.meanings.push_back(cells[i]);
                break;
            case Column::Example:
                raw.examples.push_back(cells[i]);
                break;
            case Column::Number:
            case Column::Unknown:
                break;
        }
    }
    return raw;
}

// `cells` must hold at least one cell, as the first is read without a test.
RawWord wordFromCells(std::vector<std::string> cells, bool tabs) {
    // A leading number is dropped only when other cells remain, so there is still a first cell to
    // read.
    if (cells.size() > 1 && isNumber(trim(cells[0]))) cells.erase(cells.begin());
    // The program's own lines: spelling, senses, phrases, phonetics, example.
    if (tabs && cells.size() >= 3 &&
        (trim(cells[2]).empty() || cells[2].find("::") != std::string::npos)) {
        // A third cell that is blank or holds "::" is the sign of this format; the cells are then
        // taken by position, with nothing guessed from their form.
        RawWord raw;
        raw.spelling = cells[0];
        raw.meanings.push_back(cells[1]);
        raw.phrases = cells[2];
        if (cells.size() > 3) raw.phonetic = cells[3];
        if (cells.size() > 4) raw.examples.push_back(cells[4]);
        return raw;
    }
    // The word's cell may hold more than the word ("1. abandon", "abandon /əˈbændən/").
    RawWord raw = wordFromFreeLine(plainText(cells[0]));
    for (std::size_t i = 1; i < cells.size(); ++i) {
        const std::string text = plainText(cells[i]);
        if (text.empty()) continue;
        // The first cell that looks like a phonetic is taken for it, unless the word's own cell
        // already gave one; a second such cell falls through to the meanings. Parts of speech are
        // handled alike.
        if (raw.phonetic.empty() && looksLikePhonetic(text)) {
            raw.phonetic = text;
        } else if (raw.pos.empty() && isPosOnly(text)) {
            raw.pos = text;
        } else {
            // The cell goes in as it came, not as `text`, because finishWord does its own cleaning
            // and splitting. Examples are not told apart here; finishWord finds them among the
            // meanings.
            raw.meanings.push_back(cells[i]);
        }
    }
    return raw;
}

RawWord wordFromFreeLine(std::string_view line) {
    RawWord raw;
    // Must live as long as `text`, which is a view into it.
    const std::string trimmed = trim(line);
    // Tags are taken off on both sides of the number, as in "【高频】1. 【真题】abandon".
    const std::string_view text = withoutLeadingTags(withoutNumbering(withoutLeadingTags(trimmed)));
    std::size_t end = 0;
    // Finds how far the word could reach at most. In "abandon v. 放弃" that is byte 11, just before
    // the Chinese; the tokens then narrow it to 7, because "v." is a part of speech.
    for (std::size_t i = 0; i < text.size();) {
        std::size_t next = i;
        if (!isWordPartChar(nextCodePoint(text, next))) break;
        i = next;
        end = i;
    }
    // The word's tokens run to the first part of speech or token without a letter.
    std::size_t wordEnd = 0;
    for (std::size_t i = 0; i < end;) {
        // The search may run past `end` or find nothing, so the token is held to `end`.
        const std::size_t tokenEnd = std::min(text.find_first_of(" \t", i), end);
        const std::string_view token = text.substr(i, tokenEnd - i);
        const std::string folded = foldToTyped(token);
        if (!token.empty()) {
            const bool letter = std::any_of(folded.begin(), folded.end(), isAsciiLetter);
            // A token such as "-" has no letter and ends the word too: "abandon - 放弃" gives
            // "abandon".
            if (!letter || posPrefixLength(folded) > 0) break;
            const bool glued =
                tokenEnd == end && end < text.size() && text[end] != ' ' && text[end] != '\t';
            // In "shirt T恤衫" the "T" touches the Chinese and a word was already found, so it is
            // left to the meaning. As the first token it is still taken as the word.
            if (glued && wordEnd > 0 && isLetterLedMeaning(folded)) break;
            wordEnd = tokenEnd;
        }
        i = tokenEnd + 1;
        if (tokenEnd >= end) break;
    }
    raw.spelling = trim(text.substr(0, wordEnd));
    // Tags go first: a miss note that stood before one is then at the end, where withoutMissNote
    // looks for it.
    std::string rest = withoutMissNote(withoutTrailingTags(trim(text.substr(wordEnd))));
    for (bool cut = true; cut && !rest.empty();) {
        cut = false;
        // Repeats until no separator is left in front, so a mix such as ": - " is cleared as well.
        for (const std::string_view sep : {":", "：", "-", "—", "=", "·", ",", "，", "\u00a0"}) {
            if (rest.starts_with(sep)) {
                rest = trim(rest.substr(sep.size()));
                cut = true;
            }
        }
    }
    const char open = rest.empty() ? '\0' : rest.front();
    const char close = open == '/' ? '/' : open == '[' ? ']' : '\0';
    if (close != '\0') {
        const auto at = rest.find(close, 1);
        // Without its closing mark the text stays in `rest` and becomes part of the meaning.
        if (at != std::string::npos) {
            raw.phonetic = rest.substr(0, at + 1);
            rest = trim(rest.substr(at + 1));
        }
    }
    // "例：" begins the line's example, as lists and this program's printouts write it.
    for (const std::string_view mark : {"例：", "例:", "例句：", "例句:"}) {
        // The example runs from the mark to the end of the line, so it must be cut off before what
        // is left is taken as the meaning.
        const auto at = rest.find(mark);
        if (at == std::string::npos) continue;
        std::string example = trim(std::string_view(rest).substr(at + mark.size()));
        // The reverse of readableExamples in list_export.cpp; finishWord then splits at the break.
        for (std::size_t slash; (slash = example.find(" / ")) != std::string::npos;)
            example.replace(slash, 3, kSenseBreak);
        if (!example.empty()) raw.examples.push_back(example);
        rest = trim(std::string_view(rest).substr(0, at));
        break;
    }
    if (!rest.empty()) raw.meanings.push_back(rest);
    return raw;
}

WordEntry finishWord(const RawWord& raw) {
    WordEntry entry;
    std::string spelling = foldToTyped(plainText(raw.spelling));
    // Merges runs of spaces only; the predicate leaves doubled letters as in "book" alone.
    spelling.erase(std::unique(spelling.begin(), spelling.end(),
                               [](char a, char b) { return a == ' ' && b == ' '; }),
                   spelling.end());
    entry.spelling = trim(spelling);
    entry.phonetic = plainText(raw.phonetic);
    entry.pos = posWithoutDot(plainText(raw.pos));
    entry.phrases = plainText(raw.phrases);

    std::vector<Sense> senses;
    std::vector<std::string> examples;
    for (const std::string& cell : raw.meanings) {
        for (const std::string& piece : plainPieces(cell)) {
            for (const std::string& part : senseBreaks(piece)) {
                // Needs entry.spelling, which is why the spelling is finished first. Examples must
                // be sorted out before sensesOf, or a sentence would be stored as a meaning.
                if (looksLikeExample(part, entry.spelling)) {
                    examples.push_back(part);
                    continue;
                }
                for (Sense& s : sensesOf(part)) senses.push_back(std::move(s));
            }
        }
    }
    // Cells known to be examples are not tested again, and they come after those found among the
    // meanings.
    for (const std::string& cell : raw.examples) {
        for (const std::string& piece : plainPieces(cell)) {
            for (std::string& part : senseBreaks(piece)) examples.push_back(std::move(part));
        }
    }
    // The senses n "目标；靶子" and v "瞄准" give pos "n" and meaning "目标；靶子¦v::瞄准". Only later senses
    // carry their part of speech in the text, the form readableMeaning expects.
    for (std::size_t i = 0; i < senses.size(); ++i) {
        const Sense& s = senses[i];
        if (i == 0) {
            // A part of speech given apart from the meanings wins over the one in the first sense.
            if (entry.pos.empty()) entry.pos = s.pos;
            entry.meaning = s.text;
            continue;
        }
        entry.meaning += kSenseBreak;
        if (!s.pos.empty()) entry.meaning += s.pos + "::";
        entry.meaning += s.text;
    }
    for (const std::string& e : examples) {
        if (!entry.example.empty()) entry.example += kSenseBreak;
        entry.example += e;
    }
    return entry;
}

std::string spellingProblem(const std::string& spelling) {
    // Tested first, so an empty or wholly Chinese spelling is reported as having no English word
    // rather than as holding characters that cannot be typed.
    const bool letter = std::any_of(spelling.begin(), spelling.end(), isAsciiLetter);
    if (!letter) return "没有英文单词";
    if (spelling.size() > kMaxSpellingBytes) return "单词太长（超过 64 字节）";
    for (const char c : spelling) {
        // Digits are refused too, so "3D" is a problem. An empty answer, returned after the loop,
        // means the spelling can be used.
        if (!isAsciiLetter(c) && c != ' ' && c != '-' && c != '\'' && c != '.')
            return "单词里有无法输入的字符";
    }
    return {};
}

}  // namespace quillmere
