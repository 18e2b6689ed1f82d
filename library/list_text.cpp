/*
 * Turns the raw bytes of a list cell into clean text, one UTF-8 code point at a time. plainPieces
 * walks a cell and lets tagAt and entityAt claim markup first; what they refuse, nextCodePoint
 * decodes. plainText joins the resulting pieces. foldToTyped is a separate pass that swaps
 * typographic characters for keyboard ones and leaves tags and entities as they stand. Nothing is
 * shared between calls: the two markup helpers answer with a length to skip, 0 meaning no match,
 * while nextCodePoint moves the index itself.
 */
#include "library/list_text.h"

#include <glib.h>

#include <cstdint>
#include <cstdlib>

#include "base/ascii.h"

namespace quillmere {
namespace {

// A Latin letter with its accent taken off as a keyboard without dead keys types it: é → e,
// ß → ss, æ → ae. GLib's table knows more letters than one would write out here.
std::string withoutAccent(char32_t c) {
    // g_unichar_to_utf8 writes up to six bytes and no terminator, so the zeroed rest of the buffer
    // is what ends the string.
    char utf8[8] = {};
    g_unichar_to_utf8(static_cast<gunichar>(c), utf8);
    // Naming the locale keeps the result from depending on the system's language settings.
    gchar* ascii = g_str_to_ascii(utf8, "C");
    std::string out = ascii ? ascii : "";
    g_free(ascii);
    // GLib puts '?' where it knows no ASCII form; the letter is then kept as it was instead of
    // being lost.
    if (out.empty() || out.find('?') != std::string::npos) return std::string(utf8);
    return out;
}

// The named entities flashcard and word-processor exports use; others stay as written.
struct NamedEntity {
    std::string_view name;
    char32_t code;
};
constexpr NamedEntity kEntities[] = {
    {"amp", U'&'},   {"lt", U'<'},     {"gt", U'>'},    {"quot", U'"'},   {"apos", U'\''},
    {"nbsp", U' '},  {"ensp", U' '},   {"emsp", U' '},  {"thinsp", U' '}, {"hellip", U'…'},
    {"mdash", U'—'}, {"ndash", U'–'},  {"lsquo", U'‘'}, {"rsquo", U'’'},  {"ldquo", U'“'},
    {"rdquo", U'”'}, {"middot", U'·'}, {"bull", U'•'},
};

// The entity at text[i] ('&'): its code point and length, or 0 when it is none.
std::size_t entityAt(std::string_view text, std::size_t i, char32_t& code) {
    const auto semi = text.find(';', i);
    // At most nine characters may stand between '&' and ';', so an ampersand in running text does
    // not pair with a distant semicolon.
    if (semi == std::string_view::npos || semi - i > 10) return 0;
    const std::string_view body = text.substr(i + 1, semi - i - 1);
    if (body.size() >= 2 && body[0] == '#') {
        const bool hex = body[1] == 'x' || body[1] == 'X';
        // strtoul needs a terminated string, which a view into the cell is not.
        const std::string digits(body.substr(hex ? 2 : 1));
        if (digits.empty()) return 0;
        char* end = nullptr;
        const unsigned long value = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
        // The digits must run right up to the semicolon, so "&#12a;" stays text. Zero, surrogates
        // and values past U+10FFFF are refused because appendUtf8 encodes whatever it is given.
        // "&#39;" passes with value 39 and length 5.
        if (*end != '\0' || value == 0 || value > 0x10FFFF || (value >= 0xD800 && value < 0xE000))
            return 0;
        code = static_cast<char32_t>(value);
        return semi - i + 1;
    }
    for (const NamedEntity& e : kEntities) {
        if (body == e.name) {
            code = e.code;
            return semi - i + 1;
        }
    }
    return 0;
}

// Whether the tag at text[i] ('<') breaks a line, and its length; 0 when '<' starts no tag
// ("<5 letters" stays text).
std::size_t tagAt(std::string_view text, std::size_t i, bool& breaks) {
    std::size_t j = i + 1;
    if (j < text.size() && text[j] == '/') ++j;
    std::size_t nameStart = j;
    // Digits count only after the first letter, so "h1" is a name but "5" is not.
    while (j < text.size() &&
           ((text[j] >= 'a' && text[j] <= 'z') || (text[j] >= 'A' && text[j] <= 'Z') ||
            (j > nameStart && text[j] >= '0' && text[j] <= '9')))
        ++j;
    if (j == nameStart) return 0;
    const std::string name = nimbra::AsciiLower(text.substr(nameStart, j - nameStart));
    const auto close = text.find('>', j);
    if (close == std::string_view::npos) return 0;
    // Attributes and a closing slash lie between the name and '>', so they are skipped with the
    // tag: "<br />" gives the name "br" and length 6. Opening and closing forms break alike; the
    // empty piece this may leave is dropped by plainPieces.
    breaks = name == "br" || name == "div" || name == "p" || name == "li" || name == "tr";
    return close - i + 1;
}

bool isSpace(char32_t c) {
    return c == U' ' || c == U'\t' || c == U'\u00A0' || c == U'\u3000' || c == U'\u2002' ||
           c == U'\u2003' || c == U'\u2009' || c == U'\u200B';
}

}  // namespace

// Needs i < text.size(). A stray continuation byte, a cut-off sequence or a wrong follower
// consumes just one byte, so decoding picks up again at the next lead byte, and i moves forward on
// every call, which the callers' loops rely on to end.
char32_t nextCodePoint(std::string_view text, std::size_t& i) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b0 = b(i);
    std::size_t n = b0 < 0x80 ? 1 : b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 0;
    if (n == 0 || i + n > text.size()) {
        ++i;
        return U'\uFFFD';
    }
    // The mask strips the length bits from the lead byte. For E4 B8 AD, n is 3: E4 & 0F is 4, the
    // next six bits make 0x138, the last six 0x4E2D (中).
    char32_t c = n == 1 ? b0 : b0 & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) {
            ++i;
            return U'\uFFFD';
        }
        c = (c << 6) | (b(i + k) & 0x3F);
    }
    i += n;
    return c;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Full-width letters and punctuation count as CJK here, so text that went through foldToTyped
// first can give another answer. Kana and Hangul are outside these ranges.
bool isCjk(char32_t c) {
    return (c >= 0x3000 && c <= 0x303F) || (c >= 0x3400 && c <= 0x4DBF) ||
           (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2FA1F);
}

bool hasCjk(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        if (isCjk(nextCodePoint(text, i))) return true;
    }
    return false;
}

std::vector<std::string> plainPieces(std::string_view cell) {
    std::vector<std::string> pieces;
    std::string piece;
    bool pendingSpace = false;
    const auto endPiece = [&] {
        // A moved-from string has no guaranteed content, hence the clear that follows.
        if (!piece.empty()) pieces.push_back(std::move(piece));
        piece.clear();
        pendingSpace = false;
    };
    const auto put = [&](char32_t c) {
        // Tested before the control characters below, which would otherwise turn line breaks into
        // spaces.
        if (c == U'\r' || c == U'\n') return endPiece();
        if (isSpace(c) || c < 0x20 || c == 0x7F) {
            // A space is only remembered here and written once a visible character follows, which
            // trims both ends and shrinks runs: " a \t b " becomes "a b".
            pendingSpace = !piece.empty();
            return;
        }
        if (pendingSpace) piece += ' ';
        pendingSpace = false;
        appendUtf8(piece, c);
    };
    for (std::size_t i = 0; i < cell.size();) {
        if (cell[i] == '<') {
            bool breaks = false;
            if (const std::size_t n = tagAt(cell, i, breaks)) {
                if (breaks) endPiece();  // an inline tag (<b>, <span>) joins what it marks
                i += n;
                continue;
            }
        }
        // A decoded character goes straight to put and is not scanned again, so "&lt;b&gt;" ends
        // up as the visible text "<b>".
        if (cell[i] == '&') {
            char32_t code = 0;
            if (const std::size_t n = entityAt(cell, i, code)) {
                put(code);
                i += n;
                continue;
            }
        }
        put(nextCodePoint(cell, i));
    }
    endPiece();
    return pieces;
}

std::string trim(std::string_view text) {
    return std::string(nimbra::TrimAscii(text));
}

std::string plainText(std::string_view cell) {
    std::string out;
    for (const std::string& piece : plainPieces(cell)) {
        if (!out.empty()) out += ' ';
        out += piece;
    }
    return out;
}

bool isAccentedLatin(char32_t c) {
    return c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7;
}

// The output can have more characters than the input, as ß becomes ss, so positions in one do not
// carry over to the other.
std::string foldToTyped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = nextCodePoint(text, i);
        switch (c) {
            case U'‘':
            case U'’':
            case U'‚':
            case U'′':
            case U'ʼ':
            case U'`':
            case U'´':
                c = U'\'';
                break;
            case U'“':
            case U'”':
            case U'„':
            case U'″':
                c = U'"';
                break;
            case U'\u3000':
            case U'\u00A0':
                c = U' ';
                break;
            case U'‐':
            case U'‑':
            case U'‒':
                c = U'-';
                break;
            default:
                // The full-width block mirrors ASCII at a fixed distance: Ａ is U+FF21, and less
                // 0xFEE0 that is 0x41, A.
                if (c >= 0xFF01 && c <= 0xFF5E) c -= 0xFEE0;  // full-width ASCII
        }
        if (isAccentedLatin(c)) {
            out += withoutAccent(c);
            continue;
        }
        appendUtf8(out, c);
    }
    return out;
}

}  // namespace quillmere
