/*
 * Turns a flashcard program's plain-text export into rows of cells. ankiTextRows first reads the
 * leading "#key:value" lines, which settle the separator, the columns to drop and whether the
 * fields are HTML. The rest of the text then goes to records, which can split it only once the
 * separator is known. The records' kept fields lose their sound references on the way into the
 * rows. A header line that is not understood ends the reading with no rows at all, never with part
 * of a table.
 */
#include "library/anki_text.h"

#include <algorithm>
#include <charconv>
#include <set>

#include "base/ascii.h"

namespace quillmere {
namespace {

// The separator a header names, by name or as the character itself.
std::optional<char> separatorNamed(std::string_view value) {
    // Names match in any letter case. Other values must be exactly one byte, so "；" (three bytes
    // in UTF-8) gives nothing and ankiTextRows gives up.
    const std::string name = nimbra::AsciiLower(value);
    if (name == "tab") return '\t';
    if (name == "comma") return ',';
    if (name == "semicolon") return ';';
    if (name == "space") return ' ';
    if (name == "pipe") return '|';
    if (name == "colon") return ':';
    if (value.size() == 1) return value[0];
    return std::nullopt;
}

// Headers count columns from 1, the rows from 0: "3" gives 2. Zero is refused because n - 1 would
// wrap round, and so is a number with anything after it, as in "3 ".
std::optional<std::size_t> columnNumber(std::string_view value) {
    std::size_t n = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (ec != std::errc() || end != value.data() + value.size() || n == 0 || n > 1000)
        return std::nullopt;
    return n - 1;
}

// Records of `text` split by `sep`, quoted fields read whole.
std::vector<std::vector<std::string>> records(std::string_view text, char sep) {
    std::vector<std::vector<std::string>> out;
    std::vector<std::string> record;
    std::string field;
    // `any` tells a blank line from a record; `atStart` lets a quote open a quoted field only as
    // the field's first character, so the quotes in 5"x7" are plain text.
    bool quoted = false, atStart = true, any = false;
    const auto endField = [&] {
        // A moved-from string has no promised content, so the field is cleared before it is filled
        // again.
        record.push_back(std::move(field));
        field.clear();
        atStart = true;
    };
    const auto endRecord = [&] {
        if (any) {
            endField();
            out.push_back(std::move(record));
        }
        record.clear();
        field.clear();
        atStart = true;
        any = false;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // A doubled quote stands for one: "a ""b""" in quotes is read as a "b". The second of
            // the pair is skipped, or it would close the field.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                // `atStart` stays false after the closing quote, so what follows up to the
                // separator joins the same field.
                quoted = false;
            } else {
                field += c;
            }
            continue;
        }
        if (c == '"' && atStart) {
            quoted = true;
            atStart = false;
            any = true;
        } else if (c == sep) {
            // A separator counts as content: a line of one tab is a record of two empty fields.
            endField();
            any = true;
        } else if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            endRecord();
        } else {
            field += c;
            atStart = false;
            any = true;
        }
    }
    // Ends a last record that has no line break after it; after a final break `any` is false and
    // nothing is added.
    endRecord();
    return out;
}

}  // namespace

std::string withoutSounds(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        // compare stops at the end of the text by itself. A reference without its "]" is kept as
        // it stands.
        if (text.compare(i, 7, "[sound:") == 0) {
            const auto close = text.find(']', i);
            if (close != std::string_view::npos) {
                i = close + 1;
                continue;
            }
        }
        out += text[i++];
    }
    return out;
}

std::optional<std::vector<std::vector<std::string>>> ankiTextRows(std::string_view text) {
    char sep = '\t';
    bool html = false;
    std::set<std::size_t> dropped;  // the program's own columns
    bool headers = false;
    std::size_t at = 0;
    while (at < text.size() && text[at] == '#') {
        auto end = text.find('\n', at);
        // With no line break after the last header, `at` ends one past the text, which is why it
        // is held to the size before substr below; substr throws beyond it.
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at + 1, end - at - 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        at = end + 1;
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) return std::nullopt;  // a title, not a header
        const std::string key = nimbra::AsciiLower(line.substr(0, colon));
        const std::string_view value = line.substr(colon + 1);
        if (key == "separator") {
            const auto named = separatorNamed(value);
            if (!named) return std::nullopt;
            sep = *named;
        } else if (key == "tags column" || key == "deck column" || key == "notetype column" ||
                   key == "guid column") {
            const auto n = columnNumber(value);
            if (!n) return std::nullopt;
            dropped.insert(*n);
        } else if (key == "html") {
            html = nimbra::AsciiLower(value) == "true";
        } else if (key != "columns" && key != "deck" && key != "notetype" && key != "tags" &&
                   key != "if matches") {
            return std::nullopt;
        }
        headers = true;
    }
    if (!headers) return std::nullopt;
    std::vector<std::vector<std::string>> rows;
    for (std::vector<std::string>& record : records(text.substr(std::min(at, text.size())), sep)) {
        std::vector<std::string> row;
        for (std::size_t i = 0; i < record.size(); ++i) {
            // `i` counts the record's columns before any is dropped, as the headers do.
            if (dropped.count(i)) continue;
            std::string field = withoutSounds(record[i]);
            // In HTML a line break in the source is a space; <br> and <div> break lines.
            if (html)
                std::replace_if(
                    field.begin(), field.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
            row.push_back(std::move(field));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace quillmere
