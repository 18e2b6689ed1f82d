// The application behind the commands, in the parts that change apart: the word library, the
// learner's records (file and history), the practice session over one book. This class only
// builds them in order and starts them.
#pragma once

#include <string>
#include <utility>

#include "app/backup_worker.h"
#include "app/learner_records.h"
#include "app/outcomes.h"
#include "app/practice_session.h"
#include "app/recordings.h"
#include "app/word_library.h"
#include "base/memory_files.h"
#include "practice/clock.h"
#include "progress/progress_file.h"
#include "speech/speech_worker.h"

namespace quillmere {

class WordService {
  public:
    explicit WordService(nimbra::MemoryFiles& files,
                         ProgressFile::PathFn progressPath = progressFilePath,
                         Clock clock = systemNow);
    WordService(const WordService&) = delete;
    WordService& operator=(const WordService&) = delete;

    // Start-up: the books in `wordsDir`, the progress file and the history, then the start
    // book (the saved last book, else "cet6", else the lowest id). Answers the start book's
    // id, "" for none.
    std::string start(const std::string& wordsDir);
    // True when the start found no progress at all: the learner's very first session.
    bool firstStart() const { return firstStart_; }
    // True the first time it is asked in this run: the first word is being served.
    bool takeFirstWord() { return !std::exchange(firstWordServed_, true); }
    // True the first time it is asked in this run: the page has painted its first word.
    bool takeFirstShown() { return !std::exchange(firstWordShown_, true); }

    WordLibrary& library() { return library_; }
    LearnerRecords& records() { return records_; }
    const LearnerRecords& records() const { return records_; }
    PracticeSession& session() { return session_; }
    // The voice, on a thread of its own.
    SpeechWorker& speech() { return speech_; }
    // Backups, written off the command thread.
    BackupWorker& backups() { return backups_; }
    // Sync with the learner's other computers, on a thread of its own.
    SyncWorker& sync() { return sync_; }
    // What the last sync brought in, taken into the records and the settings (and the open
    // book's counts); true when anything changed.
    bool takeSynced();
    // What the start left to a thread of its own (the memory states of a heavy history),
    // taken in once ready; true when the records changed.
    bool takeBackground();
    // A sync as soon as the sync thread is free, with the own lists as they are now.
    void requestSync();
    // The same, or once the start's upgrade of the history has ended (at a next word).
    void requestSyncSoon();
    // The learner's recorded pronunciations.
    Recordings& recordings() { return recordings_; }
    const PracticeSession& session() const { return session_; }

  private:
    LearnerRecords records_;
    WordLibrary library_;
    PracticeSession session_;
    SpeechWorker speech_;
    Recordings recordings_;
    SyncWorker sync_;       // after the records: its thread ends before they go
    BackupWorker backups_;  // last: a backup being written ends before the rest goes
    bool firstStart_ = false;
    bool firstWordServed_ = false;
    bool firstWordShown_ = false;
    bool syncAfterPreparing_ = false;
};

}  // namespace quillmere
