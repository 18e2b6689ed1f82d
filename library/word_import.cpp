#include "library/word_import.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <unordered_set>

#include "base/ascii.h"
#include "base/utf8.h"
#include "library/word_list.h"

namespace quillmere {
namespace {

// `bytes` converted from `from` to UTF-8; false when any byte sequence is invalid there.
bool convert(std::string_view bytes, const char* from, std::string& out) {
    const iconv_t cd = iconv_open("UTF-8", from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    out.clear();
    std::string buffer(bytes);
    char* in = buffer.data();
    std::size_t inLeft = buffer.size();
    char chunk[16384];
    bool ok = true;
    while (inLeft > 0) {
        char* o = chunk;
        std::size_t outLeft = sizeof chunk;
        const std::size_t rc = iconv(cd, &in, &inLeft, &o, &outLeft);
        out.append(chunk, static_cast<std::size_t>(o - chunk));
        if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) {
            ok = false;  // EILSEQ or EINVAL: not this encoding
            break;
        }
    }
    iconv_close(cd);
    return ok;
}

[[noreturn]] void refuse(const std::string& why) {
    throw std::invalid_argument(why);
}

// One CSV record's cells (RFC 4180 quotes; a quoted cell may not span lines here).
std::vector<std::string> csvCells(std::string_view line) {
    std::vector<std::string> cells(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                cells.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                cells.back() += c;
            }
        } else if (c == '"' && cells.back().empty()) {
            quoted = true;
        } else if (c == ',') {
            cells.emplace_back();
        } else {
            cells.back() += c;
        }
    }
    return cells;
}

std::string trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t");
    return std::string(s.substr(first, last - first + 1));
}

// A spelling is English: letters, with spaces, hyphens, apostrophes and dots inside.
bool isSpelling(const std::string& s) {
    if (s.empty() || s.size() > kMaxSpellingBytes) return false;
    bool letter = false;
    for (const char c : s) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            letter = true;
        } else if (c != ' ' && c != '-' && c != '\'' && c != '.') {
            return false;
        }
    }
    return letter;
}

// A heading row of a table ("word,meaning", "单词\t释义"), not a word.
bool isHeading(const std::string& first) {
    static const char* const kHeadings[] = {"word", "words", "spelling", "english", "单词", "英文"};
    const std::string lower = nimbra::AsciiLower(first);
    return std::any_of(std::begin(kHeadings), std::end(kHeadings),
                       [&](const char* h) { return lower == h; });
}

// Tabs and line ends inside a cell would break the list's columns; other control characters
// would make the line one the lists skip.
std::string oneLine(std::string s) {
    std::replace_if(
        s.begin(), s.end(),
        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == '\x7F'; }, ' ');
    return trim(s);
}

}  // namespace

std::string decodeWordFile(std::string_view bytes, std::string& encoding) {
    std::string text;
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
        encoding = bytes[0] == '\xFF' ? "UTF-16LE" : "UTF-16BE";
        if (bytes.size() % 2 != 0 || !convert(bytes.substr(2), encoding.c_str(), text))
            refuse("文件标明是 UTF-16，但内容不是有效的 UTF-16");
        return text;
    }
    if (bytes.find('\0') != std::string_view::npos)
        refuse("这是二进制文件，不是词表（UTF-16 文件需要带 BOM）");
    if (nimbra::IsValidUtf8(bytes)) {
        encoding = "UTF-8";
        return std::string(withoutBom(bytes));
    }
    encoding = "GB18030";
    if (!convert(bytes, "GB18030", text))
        refuse("无法识别文件的编码：请用 UTF-8、带 BOM 的 UTF-16 或 GB18030/GBK 保存");
    return text;
}

ImportedList parseImportedList(std::string_view bytes) {
    if (bytes.empty()) refuse("文件是空的");
    ImportedList out;
    const std::string text = decodeWordFile(bytes, out.encoding);
    std::unordered_set<std::string> seen;
    bool first = true;
    forEachLine(text, [&](std::string_view raw) {
        const std::string line = trim(raw);
        if (line.empty() || line.front() == '#') return;  // blank, or a title or comment
        WordEntry entry;
        if (raw.find('\t') != std::string_view::npos) {
            // The program's own format (senses as "pos::meaning", phrases, phonetics), or a
            // plain "word<TAB>meaning" table: the word-list reader takes both.
            entry = parseWordLine(raw);
        } else if (line.find(',') != std::string::npos) {
            const auto cells = csvCells(line);
            entry.spelling = cells[0];
            if (cells.size() > 1) entry.meaning = cells[1];
        } else {
            entry.spelling = line;
        }
        entry.spelling = trim(entry.spelling);
        for (std::string* field : {&entry.pos, &entry.meaning, &entry.phrases, &entry.phonetic})
            *field = oneLine(*field);
        const bool heading = first && isHeading(entry.spelling);
        first = false;
        if (heading) return;
        if (!isSpelling(entry.spelling) || !nimbra::IsValidUtf8(entry.meaning)) {
            ++out.skipped;
            return;
        }
        if (seen.insert(entry.spelling).second) out.entries.push_back(std::move(entry));
    });
    if (out.entries.empty()) refuse("文件里没有可用的单词行（每行一个英文单词，可带释义）");
    return out;
}

std::string formatWordList(const std::string& title, const std::vector<WordEntry>& entries) {
    std::string text = "# " + oneLine(title) + "\n";
    for (const WordEntry& e : entries) {
        std::string senses = e.pos.empty() ? e.meaning : e.pos + "::" + e.meaning;
        std::string columns[] = {oneLine(e.spelling), oneLine(senses), oneLine(e.phrases),
                                 oneLine(e.phonetic)};
        std::size_t used = 4;
        while (used > 1 && columns[used - 1].empty()) --used;
        for (std::size_t i = 0; i < used; ++i) {
            if (i > 0) text += '\t';
            text += columns[i];
        }
        text += '\n';
    }
    return text;
}

std::string bookNameFromFile(std::string_view fileName) {
    const auto slash = fileName.find_last_of("/\\");
    if (slash != std::string_view::npos) fileName.remove_prefix(slash + 1);
    const auto dot = fileName.rfind('.');
    if (dot != std::string_view::npos && dot > 0) fileName = fileName.substr(0, dot);
    // A name made on Windows is often GBK: read so when it is not UTF-8.
    std::string readable;
    if (nimbra::IsValidUtf8(fileName) || !convert(fileName, "GB18030", readable))
        readable = nimbra::RepairUtf8(fileName);
    std::string name;
    for (const char c : readable) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || c == '/' || c == '\\' || c == ':') continue;
        name += c;
    }
    name = trim(name);
    name.erase(0, std::min(name.find_first_not_of(". "), name.size()));
    name = nimbra::TruncateUtf8(name, 80);
    return name.empty() ? "我的词库" : name;
}

}  // namespace quillmere
