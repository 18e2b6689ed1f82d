// The study history: every answer the learner gives, kept in an SQLite database beside
// words.json. The schedule lives in words.json; this is the record of what happened, kept so
// that today's count survives a restart and a scheduler can later be fitted to the learner.
// A history that cannot be opened or written never costs an answer: it is then unavailable,
// says why, and every call does nothing.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/handle.h"
#include "base/sqlite_statement.h"

namespace quillmere {

// The history's SQLite helpers, the program's one set.
using nimbra::columnText;
using nimbra::execute;
using nimbra::query;
using nimbra::Statement;

struct Answer {
    std::int64_t at = 0;  // seconds since the epoch
    std::string word;
    std::string book;
    std::string action;  // "recall", "copy", "known" or "skip" ("grade" before format 5)
    int quality = 0;     // the ease rule's 1..5 for a rated answer; 0 otherwise
    int wrongKeys = 0;
    int hints = 0;
    std::int64_t elapsedMs = 0;
    std::string mode;           // "spelling" or "dictation"
    std::int32_t interval = 0;  // days, after the answer
    double ease = 0.0;          // after the answer
    bool clean = false;         // no wrong key and no hint, or a word marked as known
    int rating = 0;             // 1..4 as the schedule took it; 0: not rated (a copy)
    // Its origin: the installation it was given on and its count there; empty for one given
    // here (record() fills them in).
    std::string device = {};
    std::int64_t seq = 0;
    double accuracy = -1.0;  // letters right at the first try, 0 to 1; -1: not kept
    int slot = 0;            // the word's place in its list
    std::string claim = {};  // the book a new record is claimed by; empty: none
};

// An answer taken back, by its origin.
struct Takeback {
    std::string device;
    std::int64_t seq = 0;
};

// A setting's last change: its value as JSON, when and where it was made.
struct SettingChange {
    std::string key;
    std::string value;
    std::int64_t at = 0;
    std::string device;
};

// What a merge of another computer's answers changed.
struct Merged {
    std::int64_t added = 0;          // answers new to this history
    std::int64_t takenBack = 0;      // answers removed as taken back there
    std::vector<std::string> words;  // the words whose answers changed, once each
};

// One word among those typed with the most wrong keys.
struct WrongWord {
    std::string word;
    std::int64_t wrongKeys = 0;
    std::int64_t answers = 0;  // answers with a wrong key
};

// A word of the error book, with what the list of it shows.
struct WeakWord {
    std::string word;
    std::int64_t lastAt = 0;     // its last answer, seconds since the epoch
    std::int64_t wrongKeys = 0;  // over all its answers
};

// What the history says of the learner's days, for the statistics page.
struct HistoryStats {
    std::int64_t todayAnswers = 0;
    std::int64_t todayNewWords = 0;  // words answered today for the first time ever
    std::int64_t todayMs = 0;        // time spent typing today's answers
    std::int64_t todayClean = 0;     // known, or graded without a wrong key or a hint
    // Days in a row with at least one answer, up to today (or up to yesterday while today has
    // none yet: the streak is not lost before the day is).
    std::int32_t streak = 0;
    std::vector<std::int64_t> days;  // answers per local day, oldest first, today last
    std::vector<WrongWord> wrongWords;
};

// The figures of no answers at all, over `dayCount` days: a history unavailable or not read.
HistoryStats noStats(int dayCount);

// One answer as a schedule replays it.
struct Review {
    std::string word;
    std::int64_t at = 0;
    std::string action;
    int rating = 0;  // 0: not rated
    std::string mode;
    std::int32_t interval = 0;  // the ease rule's interval after it, in days
};

// The memory model's last fit to these answers.
struct ModelFit {
    std::int64_t fittedAt = 0;  // seconds since the epoch
    std::int64_t reviews = 0;   // judged reviews it was fitted on
    std::vector<double> parameters;
    double logLoss = 0.0;         // on the held-out words, fitted
    double defaultLogLoss = 0.0;  // the same with the defaults
    bool used = false;            // better than the defaults, so in use
};

// The history as it is at one moment, held in a read transaction on a connection of its own:
// copied later, on another thread, while answers go on being recorded on the program's
// connection and wait for nothing.
class HistorySnapshot {
  public:
    // Null, with the reason in `why`, when the file cannot be read.
    static std::unique_ptr<HistorySnapshot> take(const std::filesystem::path& file,
                                                 std::string& why);
    ~HistorySnapshot();
    HistorySnapshot(const HistorySnapshot&) = delete;
    HistorySnapshot& operator=(const HistorySnapshot&) = delete;
    // The history as it was when taken, written to `file` (replaced) as one file; false with
    // `why` when it cannot be.
    bool copyTo(const std::filesystem::path& file, std::string& why);

  private:
    explicit HistorySnapshot(sqlite3* db) : db_(db) {}
    sqlite3* db_;
};

class StudyHistory {
  public:
    // Opens (or creates) the database at `file` in WAL mode. A file that is not a database of
    // ours is moved aside (".damaged", numbered) and a new one started.
    explicit StudyHistory(const std::filesystem::path& file);
    // Answers still waiting for a lock are tried once more, with a longer wait.
    ~StudyHistory();
    StudyHistory(const StudyHistory&) = delete;
    StudyHistory& operator=(const StudyHistory&) = delete;

    bool available() const { return static_cast<bool>(db_); }
    // Why the history is unavailable, or why the last write failed; empty otherwise.
    const std::string& error() const { return error_; }

    // True when opening `file` upgrades it by reading every answer it holds (a history of before
    // the summaries): long for a long history. Read without changing the file.
    static bool upgradeIsLong(const std::filesystem::path& file);
    // True when `file` is a sound database holding an answers table of ours; else false with
    // the reason in `why`.
    static bool isHistoryFile(const std::filesystem::path& file, std::string& why);
    // A new history at `target`, made by this program, holding the answers of the history at
    // `source` (which passed isHistoryFile) that hold what an answer holds: a known action,
    // counts not below zero, words of 1 to `maxWordBytes` bytes of UTF-8, at most
    // kMaxCopiedAnswers of them, read within kMaxCopySeconds. Nothing else of the source is
    // taken. False with the reason in `why`; `skipped` counts the rows left out.
    static constexpr std::int64_t kMaxCopiedAnswers = 5'000'000;
    static constexpr int kMaxCopySeconds = 60;
    static bool copyAnswers(const std::filesystem::path& source,
                            const std::filesystem::path& target, std::size_t maxWordBytes,
                            std::int64_t& copied, std::int64_t& skipped, std::string& why);
    // Moves a database file aside with its journal files, under file + suffix (numbered).
    static bool moveAside(const std::filesystem::path& file, const std::string& suffix,
                          std::filesystem::path* aside);

    // Adds one answer. While another process holds the database locked (at open or at a
    // write) the answer waits in memory with any earlier ones and all are written at the next
    // answer after the lock is gone; true then too. False (with error()) when the history
    // cannot take answers at all.
    bool record(const Answer& answer);
    // Takes back the word's last answer, the one recorded at `at`, as the learner undid it: it
    // leaves the answers and the summaries as if never given. False when that answer is not
    // the word's last, or cannot be removed (then with error()).
    bool takeBack(const std::string& word, std::int64_t at);
    // Answers waiting for a lock.
    std::size_t waiting() const { return pending_.size(); }
    // Distinct words answered from `dayStart` on (seconds since the epoch); 0 when unavailable.
    std::int64_t wordsSince(std::int64_t dayStart);
    // The words answered at or after `dayStart`, in the order they were first answered then.
    std::vector<std::string> wordListSince(std::int64_t dayStart);
    // Words whose first answer ever came at or after `dayStart`.
    std::int64_t newWordsSince(std::int64_t dayStart);

    // The learner's weak words, most recently answered first: a wrong key, a hint, a failure
    // or a skip among a word's last three answers, unless its last two answers were clean.
    std::vector<std::string> weakWords();
    // The same words with when each was last answered and its wrong keys; the first `most`
    // of them where it is not negative.
    std::vector<WeakWord> weakList(std::int64_t most = -1);
    // How many weak words there are; 0 when unavailable.
    std::int64_t weakCount();
    // When each of `words` was last missed (a wrong key, or a recall rated Again), seconds
    // since the epoch; a word never missed is left out.
    std::unordered_map<std::string, std::int64_t> lastMisses(const std::vector<std::string>& words);

    // The figures of the statistics page at `now`, with `dayCount` local days of activity and
    // the `wrongWords` words with the most wrong keys. Empty figures when unavailable.
    HistoryStats stats(std::int64_t now, int dayCount, int wrongWords);
    // Every answer of the history at `file`, word by word, each word's in the order given,
    // read on a connection of its own (so from any thread); false with `why` when it cannot.
    static bool eachReview(const std::filesystem::path& file,
                           const std::function<void(const Review&)>& each, std::string& why);
    // The installation this history belongs to: its answers are counted from past `seqFloor`
    // (what it has sent already, which a restored older history may not hold).
    void own(const std::string& device, std::int64_t seqFloor);
    const std::string& device() const { return device_; }
    // This installation's answers not yet sent: those counted past `seq`, and those from
    // before origins were kept (counted by their row id, as -id) past row `legacyId`; at most
    // `limit`, in the order given. `lastLegacyId` is the highest such row returned.
    std::vector<Answer> ownAnswersAfter(std::int64_t seq, std::int64_t legacyId, std::size_t limit,
                                        std::int64_t& lastLegacyId);
    // This installation's answers taken back, from row `after` on, and the last row's id.
    std::vector<Takeback> ownTakebacksAfter(std::int64_t after, std::int64_t& last);
    // Another computer's answers and takebacks, each once: an answer already here or already
    // taken back is passed over. False with error() when they could not be written (nothing
    // is then).
    // `summarize` false: the summaries are left for resummarize(), one pass after many merges.
    bool merge(const std::vector<Answer>& answers, const std::vector<Takeback>& takebacks,
               Merged& merged, bool summarize = true);
    // The summaries made again from all the answers.
    bool resummarize();
    // A page cache of `mib` for this connection: a merge of a whole history writes its indexes
    // all over the file.
    void widenCache(int mib);
    // How long a write waits for the lock another connection holds: off the command thread (a
    // sync) it can wait for the answer being written there.
    void waitForLocks(int ms);
    // Every answer of the word in the order a replay takes them: by time, then origin.
    std::vector<Answer> answersOf(const std::string& word);
    // The same for many words in one pass over the history, each word's told to `each`.
    void eachWordsAnswers(
        const std::set<std::string>& words,
        const std::function<void(const std::string&, const std::vector<Answer>&)>& each);
    // The last change of each setting, and one noted.
    std::vector<SettingChange> settingChanges();
    bool noteSettingChange(const SettingChange& change);
    // The last fit kept, if any (its parameters as stored: the caller checks them).
    std::optional<ModelFit> modelFit();
    bool saveModelFit(const ModelFit& fit);
    // The `limit` words with the most wrong keys, most first; empty when unavailable.
    std::vector<WrongWord> mostWrongKeys(int limit);

  private:
    enum class Opened { Ok, Damaged, Unavailable };
    Opened open(const std::filesystem::path& file);
    // The statements of every call, each room's own; false on a table of another shape.
    bool prepareWriter();
    bool prepareQueries();
    void closeStatements();
    int exec(const char* sql);
    void fail(const std::string& what);
    // One insert with its summaries, no transaction of its own: SQLITE_OK, or the first
    // failing step's result code.
    int insert(const Answer& a);
    // The answer's row alone, its summaries left to the caller.
    int insertRow(const Answer& a);
    // Deletes the answer of row `id` with its part of the summaries, in the open transaction.
    int removeRow(std::int64_t id);
    // The summaries' rows of the answer just inserted.
    int summarize(const Answer& a);
    // Whether each of the word's last three answers was clean, latest first: SQLITE_OK, or
    // the failing step's code.
    int lastThreeOf(const std::string& word, std::vector<bool>& clean);
    // Writes the waiting answers in one transaction; see record().
    bool flush();

    using Db = nimbra::SqliteDb;

    // A database from outside, read only, every hardening on; null with the reason in `why`.
    static Db openFromOutside(const std::filesystem::path& file, std::string& why);

    Db db_;
    Statement insert_;
    Statement countSince_;
    Statement weak_;
    Statement weakCount_;
    Statement today_;
    Statement todayNew_;
    Statement countBetween_;
    Statement anyBetween_;
    Statement wrongWords_;
    Statement lastThree_;
    Statement wordSummary_;
    Statement daySummary_;
    std::string error_;
    std::filesystem::path file_;
    // The last open found the file locked by another process: it is tried again.
    bool retryOpen_ = false;
    std::vector<Answer> pending_;
    std::string device_;
    std::int64_t nextSeq_ = 1;
};

}  // namespace quillmere
