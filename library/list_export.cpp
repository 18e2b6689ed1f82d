/*
 * Writes word entries out as a CSV table, as aligned plain text or in the program's own list
 * format. exportList chooses the layout and hands its own format to formatWordList; the other two
 * turn the stored senses and examples, joined by "¦", into readable text through the same helpers.
 * The plain text keeps to marks that the free-line reader in list_line.cpp knows, so a printout
 * can be read in again.
 */
#include "library/list_export.h"

#include <algorithm>

#include "base/ascii.h"
#include "library/word_import.h"

namespace quillmere {
namespace {

// A CSV cell, quoted when it must be. A cell a spreadsheet would take for a formula (=, +, -,
// @ first) is written after an apostrophe: an imported list is outside input, and opening its
// export must not run anything.
std::string csvCell(const std::string& text) {
    // The apostrophe goes in before the test for quoting, so it ends up inside the quotes: =A1,B1
    // becomes "'=A1,B1".
    std::string cell = text;
    if (!cell.empty() && (cell[0] == '=' || cell[0] == '+' || cell[0] == '-' || cell[0] == '@'))
        cell.insert(0, 1, '\'');
    if (cell.find_first_of(",\"\r\n") == std::string::npos) return cell;
    std::string quoted = "\"";
    for (const char c : cell) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

// Counts the bytes that do not continue a UTF-8 character: "放弃" is six bytes and counts 2. A wide
// character counts as one.
std::size_t codePoints(const std::string& text) {
    std::size_t n = 0;
    for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return n;
}

// Text already at or over the width is left whole; without the test the unsigned subtraction would
// wrap to a huge fill.
std::string padded(const std::string& text, std::size_t width, bool right) {
    const std::size_t n = codePoints(text);
    const std::string fill(width > n ? width - n : 0, ' ');
    return right ? fill + text : text + fill;
}

// The entry's examples as one line.
std::string readableExamples(const WordEntry& entry) {
    // "¦" is two bytes, hence the 2. wordFromFreeLine turns " / " back into "¦", so the two must
    // change together.
    std::string out = entry.example;
    for (std::size_t at; (at = out.find("\u00a6")) != std::string::npos;) out.replace(at, 2, " / ");
    return out;
}

}  // namespace

ExportFormat exportFormatFor(std::string_view fileName) {
    if (nimbra::EndsWithIgnoringAsciiCase(fileName, ".txt")) return ExportFormat::Text;
    if (nimbra::EndsWithIgnoringAsciiCase(fileName, ".tsv")) return ExportFormat::Own;
    return ExportFormat::Table;
}

// The first sense takes its part of speech from entry.pos, later ones from before their own "::".
// With pos "v" and meaning "放弃；抛弃¦n::放任" the result is "v. 放弃；抛弃；n. 放任".
std::string readableMeaning(const WordEntry& entry) {
    std::string out;
    std::size_t start = 0;
    for (bool first = true;; first = false) {
        const auto at = entry.meaning.find("\u00a6", start);
        std::string sense = entry.meaning.substr(start, at == std::string::npos ? at : at - start);
        std::string pos = first ? entry.pos : "";
        const auto sep = first ? std::string::npos : sense.find("::");
        if (sep != std::string::npos) {
            pos = sense.substr(0, sep);
            sense = sense.substr(sep + 2);
        }
        // An empty sense is passed over together with its part of speech, so no separator is left
        // dangling.
        if (!sense.empty()) {
            if (!out.empty()) out += "；";
            if (!pos.empty()) out += pos + ". ";
            out += sense;
        }
        if (at == std::string::npos) return out;
        start = at + 2;  // "¦" is two bytes
    }
}

std::string exportList(const std::string& title, const std::vector<WordEntry>& entries,
                       ExportFormat format, const std::vector<MissFacts>& misses) {
    if (format == ExportFormat::Own) return formatWordList(title, entries);
    // The facts are matched to entries by position, so a list of another length is ignored whole;
    // misses[i] below relies on this.
    const bool missed = misses.size() == entries.size() && !misses.empty();
    std::string out;
    if (format == ExportFormat::Table) {
        // headingColumn knows these four names again on import; the two miss columns are Unknown
        // to it and are passed over.
        out = "\xEF\xBB\xBF单词,音标,释义,例句";
        out += missed ? ",错键,最后出错\r\n" : "\r\n";
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const WordEntry& e = entries[i];
            out += csvCell(e.spelling) + ',' + csvCell(e.phonetic) + ',' +
                   csvCell(readableMeaning(e)) + ',' + csvCell(readableExamples(e));
            if (missed)
                out += ',' + std::to_string(misses[i].wrongKeys) + ',' + misses[i].lastMissDay;
            out += "\r\n";
        }
        return out;
    }
    // Columns a printout lines up: numbers to the right, words and phonetics padded.
    std::size_t spellingWidth = 0, phoneticWidth = 0;
    // Widths need a pass over all entries before the first line is written. A phonetic width of 0
    // means no entry has a phonetic, and the column is then left out.
    for (const WordEntry& e : entries) {
        spellingWidth = std::max(spellingWidth, codePoints(e.spelling));
        phoneticWidth = std::max(phoneticWidth, codePoints(e.phonetic));
    }
    // The last number is the widest: 120 entries give 3, so the first line starts with "  1. ".
    const std::size_t numberWidth = std::to_string(entries.size()).size();
    out = "# " + title + "\r\n\r\n";  // a comment when the text is imported again
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const WordEntry& e = entries[i];
        std::string line = padded(std::to_string(i + 1), numberWidth, true) + ". " +
                           padded(e.spelling, spellingWidth, false);
        if (phoneticWidth) line += "  " + padded(e.phonetic, phoneticWidth, false);
        const std::string meaning = readableMeaning(e);
        if (!meaning.empty()) line += "  " + meaning;
        const std::string example = readableExamples(e);
        if (!example.empty()) line += "  例：" + example;
        if (missed) {
            // withoutMissNote in list_line.cpp looks for this wording at the end of a line; change
            // it there too, or an imported printout keeps the note as a meaning.
            line += "  （错 " + std::to_string(misses[i].wrongKeys) + " 键" +
                    (misses[i].lastMissDay.empty() ? "" : "，" + misses[i].lastMissDay) + "）";
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line + "\r\n";
    }
    return out;
}

}  // namespace quillmere
