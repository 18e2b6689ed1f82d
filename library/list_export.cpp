#include "library/list_export.h"

#include "base/ascii.h"
#include "library/word_import.h"

namespace quillmere {
namespace {

// A CSV cell, quoted when it must be. A cell a spreadsheet would take for a formula (=, +, -,
// @ first) is written after an apostrophe: an imported list is outside input, and opening its
// export must not run anything.
std::string csvCell(const std::string& text) {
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

}  // namespace

ExportFormat exportFormatFor(std::string_view fileName) {
    if (nimbra::EndsWithIgnoringAsciiCase(fileName, ".txt")) return ExportFormat::Text;
    if (nimbra::EndsWithIgnoringAsciiCase(fileName, ".tsv")) return ExportFormat::Own;
    return ExportFormat::Table;
}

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
                       ExportFormat format) {
    if (format == ExportFormat::Own) return formatWordList(title, entries);
    std::string out;
    if (format == ExportFormat::Table) {
        out = "\xEF\xBB\xBF单词,音标,释义\r\n";
        for (const WordEntry& e : entries) {
            out += csvCell(e.spelling) + ',' + csvCell(e.phonetic) + ',' +
                   csvCell(readableMeaning(e)) + "\r\n";
        }
        return out;
    }
    out = "# " + title + "\n\n";  // a comment when the text is imported again
    for (const WordEntry& e : entries) {
        out += e.spelling;
        if (!e.phonetic.empty()) out += "  " + e.phonetic;
        const std::string meaning = readableMeaning(e);
        if (!meaning.empty()) out += "  " + meaning;
        out += '\n';
    }
    return out;
}

}  // namespace quillmere
