// Any bytes as the embedded word archive: nothing may ever be written outside the folder.
// And as a backup to restore: refused or taken, words.json must always read back.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include "app/backups.h"
#include "app/word_service.h"
#include "fuzz_support.h"
#include "host/virtual_fs.h"
#include "library/word_archive.h"

namespace {

void ExtractAsWordArchive(const std::string& bytes) {
    static const std::filesystem::path base = fuzz_support::ScratchFolder("archive");
    const std::filesystem::path temp = base / "nimbra_quillmere";
    nimbra::VirtualFS vfs;
    if (!bytes.empty()) vfs.Add("/words.zip", bytes, "");
    quillmere::extractWordArchive(vfs, temp);
    // Only the extraction folder may exist below the base, and below the temp folder.
    for (const auto& entry : std::filesystem::directory_iterator(base)) {
        if (entry.path() != temp) std::abort();
    }
    if (std::filesystem::exists(temp)) {
        for (const auto& entry : std::filesystem::directory_iterator(temp)) {
            if (entry.path() != temp / "words") std::abort();
        }
    }
    std::filesystem::remove_all(temp);
}

void RestoreAsBackup(const std::string& bytes) {
    static const std::filesystem::path folder = fuzz_support::ScratchFolder("restore");
    static nimbra::VirtualFS words;
    static quillmere::WordService* service = [] {
        words.Add("/words/cet6.txt", "apple\tn::苹果\n", "");
        auto* s = new quillmere::WordService(words, [] { return folder / "words.json"; });
        s->start((folder / "words").string());
        return s;
    }();
    const std::filesystem::path backup = folder / "backup.zip";
    {
        std::ofstream out(backup, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    try {
        quillmere::restoreProgress(service->records(), service->session(), service->library(),
                                   backup);
    } catch (const std::invalid_argument&) {
        // A backup that is not sound is refused, with the reason for the learner.
    } catch (const std::runtime_error&) {
        // The files could not be replaced: said to the learner, nothing half done.
    }
    quillmere::ProgressStore check;
    quillmere::ProgressFile reread(check, [] { return folder / "words.json"; });
    if (std::filesystem::exists(folder / "words.json") && !reread.load()) std::abort();
    // Whatever the backup held, the history in place is one of ours: no trigger, no view.
    std::string why;
    const std::filesystem::path history = folder / "history.sqlite3";
    if (std::filesystem::exists(history) && !quillmere::StudyHistory::isHistoryFile(history, why))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    ExtractAsWordArchive(bytes);
    RestoreAsBackup(bytes);
    return 0;
}
