/*
 * Packs the learner's progress, history, lists and recordings into one zip, and brings such a zip
 * back. A backup is made in two halves: takeBackupSnapshot gathers from the live records, then
 * writeBackup turns the snapshot into members, adds a manifest and replaces the target.
 * restoreProgress goes the other way: it checks the archive, stages the new files, records an
 * intent, and only then switches the store, the history and the lists. Recordings come back by a
 * call of their own, restoreRecordings. exportErrorWords gathers words with their misses and hands
 * them to writeExport.
 */
#include "app/backups.h"

#include "library/anki_package.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include "base/app_paths.h"
#include "base/boot_log.h"
#include "base/file_io.h"
#include "base/json_read.h"
#include "base/local_day.h"
#include "base/utf8.h"
#include "base/zip_io.h"

#include <nlohmann/json.hpp>
#include "library/list_export.h"
#include "library/word_import.h"
#include "library/word_list.h"
#include "progress/progress_store.h"

namespace quillmere {
namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

constexpr const char* kProgram = "Quillmere";
constexpr int kBackupFormat = 1;
// Used twice: for the archive as it lies on disk, and again for the history once unpacked, since a
// small zip can inflate to far more than its own size.
constexpr std::uint64_t kMaxBackupBytes = 1ull << 30;
constexpr std::uint64_t kMaxManifestBytes = 64u << 10;
// The learner's lists travel under this folder of the archive, their recordings under the other.
constexpr std::string_view kListsFolder = "books/";
constexpr std::string_view kRecordingsFolder = "recordings/";
constexpr std::size_t kMaxBackupLists = 10'000;

// UTC, so the stamp does not depend on the computer's time zone: 0 gives 1970-01-01T00:00:00Z, 20
// characters, well within the buffer.
std::string utcStamp(std::int64_t now) {
    const auto t = static_cast<std::time_t>(now);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// For faults in the chosen backup. Failures to write throw std::runtime_error instead, so a caller
// can tell the two apart.
[[noreturn]] void refuse(const std::string& why) {
    throw std::invalid_argument(why);
}

std::string readBackupFile(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) refuse("找不到备份文件：" + file.string());
    // stat follows links, so a link to a regular file passes; a folder, pipe or device is stopped
    // before any read.
    if (!S_ISREG(st.st_mode)) refuse("这不是备份文件（请选择 .zip 备份）");
    // Checked before the read, because the whole file is then held in memory.
    if (static_cast<std::uint64_t>(st.st_size) > kMaxBackupBytes) refuse("备份文件超过 1 GB");
    std::string bytes;
    if (!nimbra::ReadFileBytes(file, bytes)) refuse("无法读取备份文件（没有读取权限？）");
    return bytes;
}

// What the program holds now, written beside `file` as file + suffix (numbered), never over an
// earlier copy. Not the file itself: words.json may be a link (a copy of the link would follow
// the restore), or damaged while the session runs on its backup.
fs::path keepStoreAside(const ProgressStore& store, std::int64_t now, const fs::path& file,
                        const std::string& suffix) {
    const std::string text = serializeProgress(store, now);
    // The first name tried has no number: words.json.before-restore, then
    // words.json.before-restore.1, and so on up to .999.
    for (int n = 0; n < 1000; ++n) {
        const fs::path copy(file.string() + suffix + (n ? "." + std::to_string(n) : ""));
        struct stat st {};
        // lstat, not stat: a link that points nowhere still counts as a taken name.
        if (::lstat(copy.c_str(), &st) == 0) continue;
        if (nimbra::WriteNewFile(copy, text)) return copy;
        // A free name that cannot be written ends the search. The throw below then stops the
        // restore while the current progress is still in place.
        break;
    }
    throw std::runtime_error("无法保留当前进度的副本：" + std::string(std::strerror(errno)));
}

}  // namespace

BackupSnapshot takeBackupSnapshot(LearnerRecords& records, const WordLibrary& library,
                                  const Recordings* recordings) {
    BackupSnapshot snapshot;
    snapshot.now = records.now();
    snapshot.progress = records.store();
    snapshot.words = records.store().words.size();
    // A history that cannot be held is no reason to fail: the snapshot goes on with a null
    // history, and writeBackup leaves the member out.
    if (records.historyAvailable()) {
        std::string why;
        snapshot.history = HistorySnapshot::take(records.historyPath(), why);
        if (!snapshot.history) nimbra::WriteBootLog("backup without the history: " + why);
    }
    snapshot.historyCopy = records.historyPath().string() + kExportSuffix;
    snapshot.lists = library.ownListFiles();
    // An empty path tells writeBackup there are no recordings to look for.
    if (recordings && recordings->size() > 0) snapshot.recordings = recordings->folder();
    snapshot.journal = records.unfinishedWrites();
    return snapshot;
}

// Uses the snapshot up: the history's read is released and the lists' texts are moved out, so one
// snapshot serves one backup.
BackupOutcome writeBackup(BackupSnapshot& snapshot, const fs::path& target) {
    BackupOutcome out;
    std::vector<std::pair<std::string, std::string>> members;
    members.emplace_back("words.json", serializeProgress(snapshot.progress, snapshot.now));
    out.words = snapshot.words;
    std::string why;
    if (snapshot.history && snapshot.history->copyTo(snapshot.historyCopy, why)) {
        std::string bytes;
        if (nimbra::ReadFileBytes(snapshot.historyCopy, bytes)) {
            // out.history turns true only here, with the copy's bytes in hand, so the outcome
            // tells what the archive really holds.
            members.emplace_back("history.sqlite3", std::move(bytes));
            out.history = true;
        }
    } else if (snapshot.history) {
        nimbra::WriteBootLog("backup without the history: " + why);
    }
    snapshot.history.reset();  // the read it held ends
    std::error_code ignored;
    // Runs whether or not a copy was made; a file that is not there is no error to
    // std::filesystem::remove, and the backup does not depend on the result.
    fs::remove(snapshot.historyCopy, ignored);
    for (OwnListFile& list : snapshot.lists) {
        members.emplace_back(std::string(kListsFolder) + list.file, std::move(list.text));
        ++out.lists;
    }
    if (!snapshot.recordings.empty()) {
        std::error_code ec;
        // With an error code given, a folder that cannot be opened yields an empty loop rather
        // than a throw, and the backup is made without recordings.
        for (const auto& entry : fs::directory_iterator(snapshot.recordings, ec)) {
            const std::string name = entry.path().filename().string();
            std::string bytes;
            if (!Recordings::isRecordingName(name) && name != Recordings::kIndexName &&
                name != Recordings::kVoicesName)
                continue;
            if (!nimbra::ReadFileBytes(entry.path(), bytes)) continue;
            members.emplace_back(std::string(kRecordingsFolder) + name, std::move(bytes));
            // The index and voices files travel too, but only the recordings themselves are
            // counted.
            out.recordings += Recordings::isRecordingName(name) ? 1 : 0;
        }
    }
    Json files = Json::array();
    for (const auto& member : members) files.push_back(member.first);
    const Json manifest = {{"program", kProgram},
                           {"format", kBackupFormat},
                           {"version", QM_VERSION},
                           {"createdAt", utcStamp(snapshot.now)},
                           {"files", files}};
    // Made last, because it names the other members, yet put first in the archive. It does not
    // list itself.
    members.emplace(members.begin(), "manifest.json", manifest.dump(2));
    std::string error;
    const auto bytes = nimbra::ZipBytes(members, error);
    if (!bytes) throw std::runtime_error("无法写入备份：" + error);
    // The archive is complete in memory by now, so a failure to pack it leaves an earlier backup
    // at the target untouched.
    if (!nimbra::ReplaceFileAtomically(target, *bytes, snapshot.journal))
        throw std::runtime_error("无法写入备份：" + std::string(std::strerror(errno)));
    return out;
}

namespace {

// The learner's lists a backup carries, each checked; none for a backup made before backups
// carried them.
std::vector<OwnListFile> listsOf(zip_t* archive) {
    std::vector<OwnListFile> lists;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        // The name's bytes as the archive stores them, with no conversion. They may not be valid
        // UTF-8, which is why the message below repairs them before showing them.
        const char* raw = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        const std::string_view name = raw ? raw : "";
        if (!name.starts_with(kListsFolder)) continue;
        // Tested before the next list is unpacked: 10,000 lists pass, and the one after them
        // refuses the whole backup.
        if (lists.size() == kMaxBackupLists)
            refuse("备份里的词库超过 " + std::to_string(kMaxBackupLists) + " 个");
        // The folder is cut off, so books/travel.txt becomes travel.txt.
        OwnListFile list{std::string(name.substr(kListsFolder.size())), {}};
        if (!nimbra::ReadZipMember(archive, static_cast<zip_uint64_t>(i), list.text,
                                   kMaxImportBytes))
            refuse("备份里的词库无法读取：" +
                   nimbra::TruncateUtf8(nimbra::RepairUtf8(list.file), 80));
        // list.file is later joined to the staging folder as it stands, so a list has to get past
        // this check before it is kept.
        WordLibrary::checkOwnListFile(list);
        lists.push_back(std::move(list));
    }
    return lists;
}

}  // namespace

// Works in three stretches. Up to the copy of the old progress, a fault in the backup is refused
// and at most work files have been written. Staging and replaceStore may still fail, and then the
// staged set is dropped and the reason thrown. Once the store is replaced there is no way back:
// trouble with the lists is only logged.
BackupOutcome restoreProgress(LearnerRecords& records, PracticeSession& session,
                              WordLibrary& library, const fs::path& source,
                              std::uintmax_t maxProgressBytes) {
    // Everything is read and checked before anything is replaced.
    const std::string bytes = readBackupFile(source);
    // Opened from the bytes already read, so the checks and the unpacking see the same archive
    // even if the file changes meanwhile.
    nimbra::ZipPtr archive = nimbra::OpenZipFromMemory(bytes);
    if (!archive) refuse("这不是 Quillmere 的进度备份（不是 zip 文件）");
    const auto manifestText =
        nimbra::ReadZipMember(archive.get(), "manifest.json", kMaxManifestBytes);
    if (!manifestText) refuse("这不是 Quillmere 的进度备份（缺少 manifest.json）");
    Json manifest;
    try {
        manifest = nimbra::ParseJson(*manifestText);
    } catch (const std::exception&) {
        refuse("备份的 manifest.json 已损坏");
    }
    // Asked for as Json with a null default, so a missing or wrongly typed program compares
    // unequal instead of throwing.
    if (!manifest.is_object() || manifest.value("program", Json()) != kProgram)
        refuse("这不是 Quillmere 的进度备份");
    const Json format = manifest.value("format", Json());
    // Format 1 passes; 0, a string or a missing value counts as damage, and 2 would be a newer
    // program's.
    if (!format.is_number_integer() || format.get<int>() < 1) refuse("备份的 manifest.json 已损坏");
    if (format.get<int>() > kBackupFormat) refuse("这个备份来自更新的版本，请先更新程序");

    const auto wordsText = nimbra::ReadZipMember(archive.get(), "words.json", maxProgressBytes);
    if (!wordsText) refuse("备份里没有可读的 words.json");
    ProgressStore restored;
    // Parsed into a store of its own, so text that fails halfway leaves the live records as they
    // were.
    try {
        readProgressText(*wordsText, restored);
    } catch (const std::exception& e) {
        refuse(std::string("备份里的 words.json 已损坏：") + e.what());
    }
    // Compact text can hold more records than the program reads back from its own file: such a
    // backup would restore, then be set aside as damaged at the next start.
    if (serializeProgress(restored, 0).size() > maxProgressBytes)
        refuse("备份里的进度太大（超过 " + std::to_string(maxProgressBytes >> 20) +
               " MB），本程序无法读取");

    // Read now although installed last: one bad list must stop the restore before the progress is
    // switched.
    const std::vector<OwnListFile> lists = listsOf(archive.get());

    const fs::path progressPath = records.progressPath();
    const fs::path historyFile = records.historyPath();
    const fs::path incoming = records.historyPath().string() + kRestoringSuffix;
    const fs::path copied = records.historyPath().string() + kCopiedSuffix;
    bool withHistory = false;
    // Looked up first to tell two cases apart: a backup without a history is fine, while one whose
    // history cannot be read is refused.
    if (zip_name_locate(archive.get(), "history.sqlite3", ZIP_FL_ENC_RAW) >= 0) {
        const auto history =
            nimbra::ReadZipMember(archive.get(), "history.sqlite3", kMaxBackupBytes);
        if (!history) refuse("备份里的学习记录无法读取");
        if (!nimbra::WriteNewFile(incoming, *history))
            throw std::runtime_error("无法写入学习记录：" + std::string(std::strerror(errno)));
        std::string why;
        if (!StudyHistory::isHistoryFile(incoming, why)) {
            records.removeWorkFiles();
            refuse("备份里的学习记录已损坏：" + why);
        }
        // Only the answers are taken, row by row, into a history this program makes: nothing
        // else a stranger's database holds comes along.
        std::int64_t rows = 0, skipped = 0;
        if (!StudyHistory::copyAnswers(incoming, copied, kMaxSpellingBytes, rows, skipped, why)) {
            records.removeWorkFiles();
            refuse("备份里的学习记录无法读取：" + why);
        }
        // Skipped answers do not stop the restore; only their number is logged.
        if (skipped > 0)
            nimbra::WriteBootLog("restore: " + std::to_string(skipped) +
                                 " unsound answers left out");
        withHistory = true;
    }

    BackupOutcome out;
    // Counted here because restored is moved away into replaceStore below.
    out.words = restored.words.size();
    out.history = withHistory;
    struct stat st {};
    // Something at the path, even a dangling link, or words in memory are worth keeping. A first
    // run has neither, and keptAs then stays unset.
    if (::lstat(progressPath.c_str(), &st) == 0 || !records.store().words.empty()) {
        out.keptAs = keepStoreAside(records.store(), records.now(), progressPath, ".before-restore")
                         .filename()
                         .string();
    }
    // Staged whole, then the intent: from here a stop at any moment leaves the next start the
    // new set to finish switching in; before it, the old set as it was.
    const auto stageLists = [&] {
        // Nothing to stage counts as success; the intent then has no books line either.
        if (lists.empty()) return true;
        if (!nimbra::EnsurePrivateDir(records.stagedListsPath())) return false;
        for (const OwnListFile& list : lists) {
            if (!nimbra::WriteNewFile(records.stagedListsPath() / list.file, list.text))
                return false;
        }
        return true;
    };
    // Names only what was staged: a backup with a history and no lists gives words.json and
    // history.sqlite3, a line each.
    const std::string intent = std::string("words.json\n") +
                               (withHistory ? "history.sqlite3\n" : "") +
                               (lists.empty() ? "" : "books\n");
    // The order of the conditions is the order on disk. The first failure skips the rest, so the
    // intent is never written over a set that is only partly staged.
    if (!nimbra::WriteNewFile(records.stagedProgressPath(),
                              serializeProgress(restored, records.now())) ||
        !stageLists() || !nimbra::ReplaceFileAtomically(records.restoreIntentPath(), intent)) {
        // Taken before the cleanup, whose own file calls may change errno and so the reason given.
        const int saved = errno;
        records.endRestore();
        records.removeWorkFiles();
        throw std::runtime_error("无法写入恢复的进度：" + std::string(std::strerror(saved)));
    }
    std::string error;
    if (!records.replaceStore(std::move(restored), error)) {
        records.endRestore();
        records.removeWorkFiles();
        throw std::runtime_error("无法写入恢复的进度：" + error);
    }
    // The current history is kept aside too; a history missing from the backup leaves the
    // current one in place.
    if (withHistory) records.withHistoryClosed([&] { records.switchRestoredHistory(); });
    // The progress is in; a list that cannot be written is said, and the others stay.
    try {
        // A throw here leaves out.lists unset and undoes neither the progress nor the history
        // already switched.
        out.lists = library.installStagedLists(records.stagedListsPath());
    } catch (const std::exception& e) {
        nimbra::WriteBootLog(std::string("restore: lists not all written: ") + e.what());
    }
    records.endRestore();
    records.removeWorkFiles();
    records.completeRestore();
    // Told last, so the session meets the restored records and lists and not a mix of old and new.
    session.restored();
    nimbra::WriteBootLog("progress restored from " + source.filename().string());
    return out;
}

// Opens the archive afresh and does not look at the manifest. A file that cannot be opened as a
// zip, or a backup without recordings, gives 0 and no error.
std::size_t restoreRecordings(Recordings& recordings, const fs::path& source) {
    const nimbra::ZipPtr archive = nimbra::OpenZipFile(source);
    if (!archive) return 0;
    std::size_t restored = 0;
    // Held until the loop ends, so both are merged after the recordings are in, whatever order the
    // members have.
    std::optional<std::string> index, voices;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw = zip_get_name(archive.get(), static_cast<zip_uint64_t>(i), 0);
        const std::string_view member = raw ? raw : "";
        if (!member.starts_with(kRecordingsFolder)) continue;
        const std::string name(member.substr(kRecordingsFolder.size()));
        if (name == Recordings::kIndexName) {
            index = nimbra::ReadZipMember(archive.get(), raw, 16u << 20);
        } else if (name == Recordings::kVoicesName) {
            voices = nimbra::ReadZipMember(archive.get(), raw, 16u << 20);
        } else if (Recordings::isRecordingName(name)) {
            const auto bytes = nimbra::ReadZipMember(archive.get(), raw, kMaxRecordingBytes);
            // Kept only as what its name says it is: a recording of exactly these bytes.
            if (bytes && recordings.keep(name, *bytes)) ++restored;
        }
    }
    // Both read whole before the index is written: either may add to it.
    const bool indexAdded = index && recordings.merge(*index);
    // Worked out on a line of its own: inside the || below, a successful first merge would skip
    // this one.
    const bool voicesAdded = voices && recordings.mergeVoices(*voices);
    // Nothing is written when neither merge added anything. A failed write is logged, and the
    // count is still returned.
    if ((indexAdded || voicesAdded) && !recordings.write())
        nimbra::WriteBootLog("restore: the recordings' index not written");
    return restored;
}

std::size_t exportErrorWords(LearnerRecords& records, PracticeSession& session,
                             WordLibrary& library, const fs::path& target) {
    std::vector<WordEntry> entries = session.errorBookEntries();
    // Runs beside entries, matched by position alone, so both must grow in step.
    std::vector<std::int64_t> wrongKeys;
    if (entries.empty()) {
        // No error book yet: the active book's words with the most wrong keys.
        for (const WrongWord& w : records.mostWrongKeys(200)) {
            // Skipped before either push, which keeps entries and wrongKeys in step.
            if (!session.lists(w.word)) continue;
            const WordEntry* listed = library.listedEntry(w.word);
            // A word the library has no entry for is still exported, through bareEntry.
            entries.push_back(listed ? *listed : bareEntry(w.word));
            wrongKeys.push_back(w.wrongKeys);
        }
    } else {
        // The weak list has to come in the same order as errorBookEntries, since the counts are
        // matched by position.
        for (const WeakWord& w : records.weakList()) wrongKeys.push_back(w.wrongKeys);
    }
    if (entries.empty()) throw std::invalid_argument("还没有错词可以导出");
    std::vector<std::string> words;
    for (const WordEntry& e : entries) words.push_back(e.spelling);
    const auto lastMiss = records.lastMisses(words);
    std::vector<MissFacts> misses;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto at = lastMiss.find(entries[i].spelling);
        // The third entry takes wrongKeys[2]; an entry past the end of the counts takes 0, and a
        // word without a recorded miss gets an empty date.
        misses.push_back({i < wrongKeys.size() ? wrongKeys[i] : 0,
                          at == lastMiss.end() ? "" : nimbra::LocalDate(at->second)});
    }
    writeExport(records, target, kErrorBookId, entries, misses);
    return entries.size();
}

void writeExport(LearnerRecords& records, const fs::path& target, const std::string& title,
                 const std::vector<WordEntry>& entries, const std::vector<MissFacts>& misses) {
    // The text is complete before the target is touched, so an error while making it leaves an
    // existing file alone.
    const std::string text =
        exportList(title, entries, exportFormatFor(target.filename().string()), misses);
    if (!nimbra::ReplaceFileAtomically(target, text, records.unfinishedWrites()))
        throw std::runtime_error("无法写入文件：" + std::string(std::strerror(errno)));
}

}  // namespace quillmere
