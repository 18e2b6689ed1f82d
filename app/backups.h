// Backups of the learner's progress: words.json and the study history in one zip file with a
// manifest; restored only after the whole backup is checked, the current files kept aside.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/learner_records.h"
#include "app/outcomes.h"
#include "app/practice_session.h"
#include "app/recordings.h"
#include "library/list_export.h"
#include "progress/progress_file.h"

namespace quillmere {

// What a backup holds, taken at one moment on the command thread (a copy of the records, the
// history held in a read of its own, the learner's lists): written out afterwards on any
// thread, while practice goes on.
struct BackupSnapshot {
    // Copied, not written out, on the command thread: the text of a heavy learner's records
    // took longer than the next word may wait.
    ProgressStore progress;
    std::size_t words = 0;
    std::unique_ptr<HistorySnapshot> history;  // null without a history
    std::filesystem::path historyCopy;         // where the history's copy is made
    std::vector<OwnListFile> lists;
    // The learner's recordings: the folder, read when the backup is written (a recording is
    // never rewritten, the index only replaced whole).
    std::filesystem::path recordings;
    std::int64_t now = 0;
    std::filesystem::path journal;  // the unfinished writes' (see ReplaceFileAtomically)
};
BackupSnapshot takeBackupSnapshot(LearnerRecords& records, const WordLibrary& library,
                                  const Recordings* recordings = nullptr);
// Writes words.json, the study history and the learner's own lists (under books/), with a
// manifest, into a zip file; throws std::runtime_error when it cannot be written. Touches
// nothing but the snapshot and the files it names.
BackupOutcome writeBackup(BackupSnapshot& snapshot, const std::filesystem::path& target);
// The recordings a backup carries join the learner's (a recording is named by its content, so
// none is ever written over); the backup's index adds to the learner's. How many came.
std::size_t restoreRecordings(Recordings& recordings, const std::filesystem::path& source);
// Checks the whole backup first (std::invalid_argument, the reason in Chinese, for one that is
// not sound: nothing is changed), keeps the current words.json and history aside, then takes
// the backup's and opens the book it names. Its words.json must be one the program can read
// back once saved: `maxProgressBytes` (the progress file's limit; smaller in tests).
// The lists it carries (backups before them carry none) are written into the learner's
// folder, a list of the same name kept in removed/ first.
BackupOutcome restoreProgress(LearnerRecords& records, PracticeSession& session,
                              WordLibrary& library, const std::filesystem::path& source,
                              std::uintmax_t maxProgressBytes = kMaxProgressFileBytes);
// The error book's words (or, while it is empty, the active book's words with wrong keys) as
// a list in the format the file's name asks for; answers how many. Throws
// std::invalid_argument when there are none.
std::size_t exportErrorWords(LearnerRecords& records, PracticeSession& session,
                             WordLibrary& library, const std::filesystem::path& target);
// The entries written to `target` in the format its name asks for (see exportFormatFor), in one
// rename; throws std::runtime_error when it cannot be written.
void writeExport(LearnerRecords& records, const std::filesystem::path& target,
                 const std::string& title, const std::vector<WordEntry>& entries,
                 const std::vector<MissFacts>& misses = {});

}  // namespace quillmere
