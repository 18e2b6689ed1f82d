// The learner's own word lists: imported from any file they have, kept beside words.json,
// removed to a folder of their own, never deleted.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "app/word_library.h"
#include "base/app_paths.h"
#include "base/ascii.h"
#include "base/file_io.h"
#include "base/utf8.h"
#include "library/word_import.h"
#include "library/word_list.h"

namespace quillmere {
namespace fs = std::filesystem;

namespace {

// Uses lstat, so a symbolic link whose target is gone still counts as a name already taken.
bool present(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

// Gives the whole file's bytes or throws invalid_argument with a message for the learner. stat
// follows links, so a link to a regular file is accepted.
std::string WordLibrary::readImportFile(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            throw std::invalid_argument("文件不存在：" + file.string());
        throw std::invalid_argument("无法读取文件：" + std::string(std::strerror(errno)));
    }
    if (S_ISDIR(st.st_mode)) throw std::invalid_argument("这是一个文件夹，请选择词表文件");
    // Pipes and devices are refused before opening, since reading one could block or never end.
    if (!S_ISREG(st.st_mode)) throw std::invalid_argument("这不是普通文件，无法作为词表导入");
    if (static_cast<std::uint64_t>(st.st_size) > kMaxImportBytes)
        throw std::invalid_argument("文件超过 10 MB，不像是词表");
    std::string bytes;
    if (!nimbra::ReadFileBytes(file, bytes))
        throw std::invalid_argument("无法读取文件（没有读取权限？）");
    // Checked again on what was really read, because the file may have grown since stat gave its
    // size.
    if (bytes.size() > kMaxImportBytes) throw std::invalid_argument("文件超过 10 MB，不像是词表");
    return bytes;
}

ImportedList WordLibrary::readList(std::string_view bytes) {
    ImportedList list = parseImportedList(bytes);
    fillIn(list);
    return list;
}

ImportedList WordLibrary::readList(const SheetRows& rows, ImportKind kind) {
    ImportedList list = parseImportedRows(rows, kind);
    fillIn(list);
    return list;
}

void WordLibrary::fillIn(ImportedList& list) {
    // What the file lacks comes from the built-in lists: every word's phonetics, and a meaning
    // only where the file gives none (the learner's own meaning is the one they study).
    for (WordEntry& entry : list.entries) {
        const WordEntry* known = listedEntry(entry.spelling);
        // The exact spelling goes first, so an entry that differs only by its capitals wins;
        // otherwise "Apple" falls back to "apple".
        if (!known) known = listedEntry(nimbra::AsciiLower(entry.spelling));
        if (!known) continue;
        if (entry.phonetic.empty() && !known->phonetic.empty()) {
            entry.phonetic = known->phonetic;
            ++list.phonetics;
        }
        if (entry.meaning.empty() && !known->meaning.empty()) {
            // The part of speech is replaced together with the meaning, since it describes that
            // meaning and not the one the file lacked.
            entry.pos = known->pos;
            entry.meaning = known->meaning;
            ++list.filled;
        }
    }
}

// Derives the name just as importList does, so it tells beforehand whether that import would meet
// a conflict.
bool WordLibrary::hasOwnList(const fs::path& file) const {
    return present(ownBooksDir_ / (bookNameFromFile(file.filename().string()) + ".txt"));
}

// Installs a parsed list under a name taken from its file. On a conflict, Ask returns before any
// list is written, so the caller can call again with the learner's choice; Replace keeps the
// target as it is and leaves the old list's safekeeping to installList.
ImportOutcome WordLibrary::importList(const fs::path& file, const ImportedList& list,
                                      OnConflict onConflict) {
    ImportOutcome out;
    const fs::path& folder = ownBooksDir_;
    if (!nimbra::EnsurePrivateDir(folder))
        throw std::runtime_error("无法创建词库文件夹 " + folder.string());
    std::string name = bookNameFromFile(file.filename().string());
    fs::path target = folder / (name + ".txt");
    if (present(target)) {
        if (onConflict == OnConflict::Ask) {
            out.conflict = true;
            out.name = name;
            return out;
        }
        if (onConflict == OnConflict::KeepBoth) {
            const std::string base = name;
            // Numbering starts at 2, the existing list counting as the first: with "a.txt" and "a
            // (2).txt" there, the new one becomes "a (3).txt". The numbered name also goes into
            // the list's text.
            for (int n = 2; present(target); ++n) {
                name = base + " (" + std::to_string(n) + ")";
                target = folder / (name + ".txt");
            }
        }
    }
    const BookInfo& book = installList(target, formatWordList(name, list.entries));
    out.id = book.id;
    out.name = book.name;
    out.total = book.total;
    return out;
}

// Shared by imports, synced lists and restores; it replaces whatever has the target's name, so
// callers that must not replace pick a free name first. The reference returned points into
// registry_ and may not outlive its next change, so callers copy what they need at once.
const BookInfo& WordLibrary::installList(const fs::path& target, const std::string& text) {
    // The new list is written in full before anything else changes; the replaced one is kept
    // in removed/ like a removed list, and only then renamed over. A stop at any point leaves
    // the old list or the new one in place, never none.
    const fs::path& folder = ownBooksDir_;
    // Written beside the target, so the rename stays within one file system and swaps the file in
    // one step.
    const fs::path incoming(target.string() + ".importing");
    if (!nimbra::WriteNewFile(incoming, text))
        throw std::runtime_error("无法写入词库文件：" + std::string(std::strerror(errno)));
    if (present(target) && !nimbra::KeepCopyInFolderNumbered(target, folder / "removed")) {
        // errno is saved first because unlink may overwrite it before the message is built.
        const int saved = errno;
        ::unlink(incoming.c_str());
        throw std::runtime_error("无法保留同名的旧词库：" + std::string(std::strerror(saved)));
    }
    if (::rename(incoming.c_str(), target.c_str()) != 0) {
        const int saved = errno;
        ::unlink(incoming.c_str());
        throw std::runtime_error("无法写入词库文件：" + std::string(std::strerror(saved)));
    }

    BookInfo book = ownBook(folder, target.filename().string(), text);
    // What was cached under this id came from the replaced text, so it must go before the list is
    // used again.
    spellings_.erase(book.id);
    entries_.clear();  // a word's meaning may come from this list now
    // A list with the same id is updated in place, so replacing one neither duplicates it nor
    // moves it in the registry.
    const auto it = std::find_if(registry_.begin(), registry_.end(),
                                 [&](const BookInfo& b) { return b.id == book.id; });
    if (it != registry_.end()) {
        *it = std::move(book);
        return *it;
    }
    registry_.push_back(std::move(book));
    return registry_.back();
}

// Only books with a folder are the learner's own, the same test removeOwnBook uses. A list whose
// file cannot be read is left out without an error.
std::vector<OwnListFile> WordLibrary::ownListFiles() const {
    std::vector<OwnListFile> out;
    for (const BookInfo& book : registry_) {
        if (book.folder.empty()) continue;
        std::string text;
        if (nimbra::ReadFileBytes(fs::path(book.folder) / book.file, text))
            out.push_back({book.file, std::move(text)});
    }
    return out;
}

// Throws invalid_argument unless the name, the size and the content are all usable. The name must
// come through bookNameFromFile unchanged, so one that it would alter is refused rather than
// quietly renamed.
void WordLibrary::checkOwnListFile(const OwnListFile& list) {
    const std::string shown = nimbra::TruncateUtf8(nimbra::RepairUtf8(list.file), 80);
    // Only a name this program would give a list: nothing else is ever written from a backup.
    const bool sound = nimbra::IsValidUtf8(list.file) && list.file.ends_with(".txt") &&
                       bookNameFromFile(list.file) + ".txt" == list.file;
    if (!sound) throw std::invalid_argument("备份里的词库名不可用：" + shown);
    if (list.text.size() > kMaxImportBytes)
        throw std::invalid_argument("备份里的词库超过 10 MB：" + shown);
    // Parsed only as a trial: a text that gives no entries is refused before anything is written.
    const auto loaded = wordListFromText(list.text, std::string(kOwnBookPrefix) + list.file);
    if (!loaded || loaded->entries.empty())
        throw std::invalid_argument("备份里的词库不是可用的词表：" + shown);
}

// Adds a list from another computer without replacing any here, and returns its new id, or an
// empty string when a list with the very same text is already present under whatever name. Syncing
// the same list twice therefore adds nothing.
std::string WordLibrary::addSyncedList(const OwnListFile& list, const std::string& from) {
    checkOwnListFile(list);
    std::string name = list.file;
    for (const OwnListFile& own : ownListFiles()) {
        if (own.text == list.text) return "";
    }
    const std::string stem = bookNameFromFile(list.file);
    // The list's own name is tried first, then the one with the source added, then that with 2, 3
    // and so on. Once 99 such names are taken it gives up with an error instead of searching on.
    for (int n = 1; present(ownBooksDir_ / name); ++n) {
        name = bookNameFromFile(stem + "（来自 " + from + (n > 1 ? " " + std::to_string(n) : "") +
                                "）.txt") +
               ".txt";
        if (n > 99) throw std::runtime_error("同名词库太多：" + stem);
    }
    if (!nimbra::EnsurePrivateDir(ownBooksDir_))
        throw std::runtime_error("无法创建词库文件夹 " + ownBooksDir_.string());
    return installList(ownBooksDir_ / name, list.text).id;
}

// Moves staged lists into the learner's folder and returns how many went in. A list of the same
// name is replaced, its old file kept by installList. A folder that is not there gives 0.
std::size_t WordLibrary::installStagedLists(const fs::path& folder) {
    std::size_t installed = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        std::error_code kind;
        // is_regular_file follows links, so links need the separate test to be passed over.
        if (!entry.is_regular_file(kind) || entry.is_symlink(kind) || !isListFileName(name))
            continue;
        std::string text;
        if (!nimbra::ReadFileBytes(entry.path(), text)) continue;
        if (!nimbra::EnsurePrivateDir(ownBooksDir_))
            throw std::runtime_error("无法创建词库文件夹 " + ownBooksDir_.string());
        installList(ownBooksDir_ / name, text);
        // Removed only once installed, so a run cut off part-way leaves the remaining lists staged
        // for the next one.
        fs::remove(entry.path(), kind);
        ++installed;
    }
    return installed;
}

void WordLibrary::removeOwnBook(const std::string& id) {
    const auto it = std::find_if(registry_.begin(), registry_.end(),
                                 [&](const BookInfo& b) { return b.id == id; });
    // An unknown id and a book without a folder are refused alike, so a built-in list cannot be
    // moved away.
    if (it == registry_.end() || it->folder.empty())
        throw std::invalid_argument("只能移除自己导入的词库");
    const fs::path folder(it->folder);
    // The file moves first; if that fails, the exception leaves the registry still listing the
    // book.
    if (!nimbra::MoveIntoFolderNumbered(folder / it->file, folder / "removed"))
        throw std::runtime_error("无法移走词库文件：" + std::string(std::strerror(errno)));
    registry_.erase(it);
    spellings_.erase(id);
}

}  // namespace quillmere
