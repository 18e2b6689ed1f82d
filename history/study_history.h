// The study history: every answer the learner gives, kept in an SQLite database beside
// words.json. The schedule lives in words.json; this is the record of what happened, kept so
// that today's count survives a restart and a scheduler can later be fitted to the learner.
// A history that cannot be opened or written never costs an answer: it is then unavailable,
// says why, and every call does nothing.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/handle.h"

namespace quillmere {

struct Answer {
    std::int64_t at = 0;  // seconds since the epoch
    std::string word;
    std::string book;
    std::string action;  // "grade", "known" or "skip"
    int quality = 0;     // 1..5 for a grade; 0 for known and skip
    int wrongKeys = 0;
    int hints = 0;
    std::int64_t elapsedMs = 0;
    std::string mode;           // "spelling" or "dictation"
    std::int32_t interval = 0;  // days, after the answer
    double ease = 0.0;          // after the answer
};

class StudyHistory {
  public:
    // Opens (or creates) the database at `file` in WAL mode. A file that is not a database of
    // ours is moved aside (".damaged", numbered) and a new one started.
    explicit StudyHistory(const std::filesystem::path& file);

    bool available() const { return static_cast<bool>(db_); }
    // Why the history is unavailable, or why the last write failed; empty otherwise.
    const std::string& error() const { return error_; }

    // Adds one answer; false (with error()) when it could not be written.
    bool record(const Answer& answer);
    // Answers given from `dayStart` on (seconds since the epoch); 0 when unavailable.
    std::int64_t answersSince(std::int64_t dayStart);

    // The learner's weak words, most recently answered first: a wrong key, a hint, a failure
    // or a skip among a word's last three answers, unless its last two answers were clean.
    std::vector<std::string> weakWords();

  private:
    enum class Opened { Ok, Damaged, Unavailable };
    Opened open(const std::filesystem::path& file);
    int exec(const char* sql);
    void fail(const std::string& what);

    static void closeDb(sqlite3* db) { sqlite3_close_v2(db); }
    static void finalize(sqlite3_stmt* s) { sqlite3_finalize(s); }
    using Db = nimbra::Handle<sqlite3*, closeDb, nullptr>;
    using Statement = nimbra::Handle<sqlite3_stmt*, finalize, nullptr>;

    Db db_;
    Statement insert_;
    Statement countSince_;
    Statement weak_;
    std::string error_;
};

}  // namespace quillmere
