#include "history/study_history.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <iterator>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <unordered_map>

#include "base/app_paths.h"
#include "base/boot_log.h"
#include "base/file_io.h"
#include "base/local_day.h"
#include "base/utf8.h"

namespace quillmere {
namespace {

// The history's format. 0: the first, unversioned; 1: the same table, versioned; 2: each
// answer says whether it was clean; 3: summaries by word and by day, kept with each answer;
// 4: the memory model's parameters fitted to these answers; 5: each answer's rating, and
// recalls told from copies.
constexpr int kHistoryVersion = 5;

// The answers table, column by column: the table is created from this and a file is ours only
// when its table has exactly these columns.
struct Column {
    const char* name;
    const char* type;
    int since = 0;  // the format that added it
};
constexpr Column kColumns[] = {
    {"id", "INTEGER PRIMARY KEY"},
    {"at", "INTEGER NOT NULL"},  // seconds since the epoch
    {"word", "TEXT NOT NULL"},
    {"book", "TEXT NOT NULL"},
    {"action", "TEXT NOT NULL"},      // recall, copy, known, skip; grade before format 5
    {"quality", "INTEGER NOT NULL"},  // the ease rule's 1..5 for a rated answer, 0 otherwise
    {"wrong_keys", "INTEGER NOT NULL"},
    {"hints", "INTEGER NOT NULL"},
    {"elapsed_ms", "INTEGER NOT NULL"},
    {"mode", "TEXT NOT NULL"},
    {"interval_days", "INTEGER NOT NULL"},  // after the answer
    {"ease", "REAL NOT NULL"},
    {"clean", "INTEGER NOT NULL DEFAULT 0", 2},
    // 1..4 as the schedule took it; 0: none; -1: an answer from before, rated by kLegacyRating
    {"rating", "INTEGER NOT NULL DEFAULT 0", 5},
};

// Columns a file of `version` has.
std::size_t columnsOf(int version) {
    std::size_t n = 0;
    for (const Column& c : kColumns) n += c.since <= version ? 1 : 0;
    return n;
}

// Indexes by name; any other object in the file (a view, a trigger, a table) is not ours.
constexpr const char* kIndexes =
    "CREATE INDEX IF NOT EXISTS answers_at ON answers(at);"
    "CREATE INDEX IF NOT EXISTS answers_word ON answers(word, at);"
    // Only the answers with wrong keys, for the words typed worst: most answers have none.
    "CREATE INDEX IF NOT EXISTS answers_wrong ON answers(word, wrong_keys) WHERE wrong_keys > 0;";
constexpr const char* kIndexNames[] = {"answers_at", "answers_word", "answers_wrong"};

// What the statistics and the error book read, kept up to date with each answer so that no
// query reads the whole history. A word's row: its first and last answer, whether it is weak
// (see weakWords()), its wrong keys. A day's row (its local midnight): answers, clean ones,
// time typing.
constexpr int kSummariesSince = 3;
constexpr const char* kSummaries =
    "CREATE TABLE word_summary (word TEXT PRIMARY KEY, first_at INTEGER NOT NULL,"
    " last_at INTEGER NOT NULL, weak INTEGER NOT NULL, wrong_keys INTEGER NOT NULL,"
    " wrong_answers INTEGER NOT NULL) WITHOUT ROWID;"
    "CREATE INDEX word_summary_weak ON word_summary(last_at DESC, word) WHERE weak;"
    "CREATE INDEX word_summary_wrong ON word_summary(wrong_keys DESC, word) WHERE wrong_keys > 0;"
    "CREATE INDEX word_summary_first ON word_summary(first_at);"
    "CREATE TABLE day_summary (day INTEGER PRIMARY KEY, answers INTEGER NOT NULL,"
    " clean INTEGER NOT NULL, elapsed_ms INTEGER NOT NULL);";
constexpr const char* kSummaryNames[] = {"word_summary", "word_summary_weak", "word_summary_wrong",
                                         "word_summary_first", "day_summary"};

// The last fit of the memory model to these answers: one row, replaced by each fit.
constexpr int kModelFitSince = 4;
constexpr const char* kModelFitTable =
    "CREATE TABLE model_fit (id INTEGER PRIMARY KEY CHECK (id = 1), fitted_at INTEGER NOT NULL,"
    " reviews INTEGER NOT NULL, parameters TEXT NOT NULL, log_loss REAL NOT NULL,"
    " default_log_loss REAL NOT NULL, used INTEGER NOT NULL);";

// A word's last three answers decide whether it is weak: it is when one of them was not clean,
// unless the last two were.
bool isWeak(const std::vector<bool>& lastThreeClean) {
    const bool anyUnclean =
        std::find(lastThreeClean.begin(), lastThreeClean.end(), false) != lastThreeClean.end();
    const bool lastTwoClean = lastThreeClean.size() >= 2 && lastThreeClean[0] && lastThreeClean[1];
    return anyUnclean && !lastTwoClean;
}

std::string createTableSql() {
    std::string sql = "CREATE TABLE answers (";
    for (const Column& c : kColumns) {
        if (&c != kColumns) sql += ", ";
        sql += std::string(c.name) + " " + c.type;
    }
    return sql + ");";
}

constexpr const char* kInsert =
    "INSERT INTO answers (at, word, book, action, quality, wrong_keys, hints, elapsed_ms, mode,"
    " interval_days, ease, clean, rating) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// Format 2 stores each answer's cleanness; older answers are judged once, by the rule they
// were counted by then.
#define QM_LEGACY_CLEAN \
    "(action = 'known' OR (action = 'grade' AND quality >= 4 AND wrong_keys = 0 AND hints = 0))"
constexpr const char* kAddClean =
    "ALTER TABLE answers ADD COLUMN clean INTEGER NOT NULL DEFAULT 0;"
    "UPDATE answers SET clean = " QM_LEGACY_CLEAN ";";
constexpr const char* kLegacyClean = QM_LEGACY_CLEAN;
#undef QM_LEGACY_CLEAN

// Format 5 stores the rating each answer gave the schedule; older answers were all rated, by
// the rule of then: a grade by its quality, a known word Easy, a skip Again.
constexpr int kRatingSince = 5;
#define QM_LEGACY_RATING                                                                          \
    "(CASE action WHEN 'known' THEN 4 WHEN 'skip' THEN 1 WHEN 'grade' THEN"                       \
    " (CASE WHEN quality >= 5 THEN 4 WHEN quality = 4 THEN 3 WHEN quality = 3 THEN 2 ELSE 1 END)" \
    " ELSE 0 END)"
// Rewriting every row of a heavy history held up its first start: the older rows are
// left as they are, marked -1 by the new column's default, and read by the rule of then.
constexpr const char* kAddRating =
    "ALTER TABLE answers ADD COLUMN rating INTEGER NOT NULL DEFAULT -1;";
constexpr const char* kLegacyRating = QM_LEGACY_RATING;
// An answer's rating as every query reads it.
constexpr const char* kRatingOf =
    "(CASE WHEN rating >= 0 THEN rating ELSE " QM_LEGACY_RATING " END)";
#undef QM_LEGACY_RATING

// Words, not answers: a word answered three times today is one of today's words.
constexpr const char* kCountSince = "SELECT COUNT(DISTINCT word) FROM answers WHERE at >= ?";

constexpr const char* kWeakWords =
    "SELECT word, last_at, wrong_keys FROM word_summary WHERE weak ORDER BY last_at DESC, word";
constexpr const char* kWeakCount = "SELECT COUNT(*) FROM word_summary WHERE weak";

// Today's day ends at the next midnight; an answer stamped later (a clock put back) counts
// today rather than nowhere.
constexpr const char* kToday =
    "SELECT COALESCE(SUM(answers), 0), COALESCE(SUM(elapsed_ms), 0), COALESCE(SUM(clean), 0)"
    " FROM day_summary WHERE day >= ?1";

// Today's words with no answer before today.
constexpr const char* kTodayNew = "SELECT COUNT(*) FROM word_summary WHERE first_at >= ?1";

constexpr const char* kCountBetween =
    "SELECT COALESCE(SUM(answers), 0) FROM day_summary WHERE day >= ?1 AND day < ?2";
constexpr const char* kAnyBetween =
    "SELECT EXISTS (SELECT 1 FROM day_summary WHERE day >= ?1 AND day < ?2)";

constexpr const char* kWrongWords =
    "SELECT word, wrong_keys, wrong_answers FROM word_summary WHERE wrong_keys > 0"
    " ORDER BY wrong_keys DESC, word LIMIT ?1";

// Keeping the summaries with an answer: the word's last three answers (the answer itself
// among them, whatever its time), then the two rows.
constexpr const char* kLastThree =
    "SELECT clean FROM answers WHERE word = ?1 ORDER BY at DESC, id DESC LIMIT 3";
constexpr const char* kWordSummary =
    "INSERT INTO word_summary (word, first_at, last_at, weak, wrong_keys, wrong_answers)"
    " VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT (word) DO UPDATE SET"
    " first_at = MIN(first_at, excluded.first_at), last_at = MAX(last_at, excluded.last_at),"
    " weak = excluded.weak, wrong_keys = wrong_keys + excluded.wrong_keys,"
    " wrong_answers = wrong_answers + excluded.wrong_answers";
constexpr const char* kDaySummary =
    "INSERT INTO day_summary (day, answers, clean, elapsed_ms) VALUES (?1, 1, ?2, ?3)"
    " ON CONFLICT (day) DO UPDATE SET answers = answers + 1, clean = clean + excluded.clean,"
    " elapsed_ms = elapsed_ms + excluded.elapsed_ms";

// Taking back an answer: its day loses it, and its word's row is made again from the answers
// left (none left: no row).
constexpr const char* kLastOfWord =
    "SELECT id, at, clean, elapsed_ms FROM answers WHERE word = ?1 ORDER BY id DESC LIMIT 1";
constexpr const char* kDeleteAnswer = "DELETE FROM answers WHERE id = ?1";
constexpr const char* kDayWithout =
    "UPDATE day_summary SET answers = answers - 1, clean = clean - ?2,"
    " elapsed_ms = elapsed_ms - ?3 WHERE day = ?1";
constexpr const char* kDropEmptyDay = "DELETE FROM day_summary WHERE day = ?1 AND answers <= 0";
constexpr const char* kDropWordSummary = "DELETE FROM word_summary WHERE word = ?1";
// A word's summary row made from its answers, its weak flag given apart.
#define QM_WORD_SUMMARY_FROM_ANSWERS(weak)                                                \
    "INSERT INTO word_summary (word, first_at, last_at, weak, wrong_keys, wrong_answers)" \
    " SELECT word, MIN(at), MAX(at), " weak                                               \
    ", COALESCE(SUM(CASE WHEN wrong_keys > 0 THEN"                                        \
    " wrong_keys END), 0), COUNT(CASE WHEN wrong_keys > 0 THEN 1 END) FROM answers"
constexpr const char* kWordSummaryOfWord =
    QM_WORD_SUMMARY_FROM_ANSWERS("?2") " WHERE word = ?1 GROUP BY word";

#undef QM_WORD_SUMMARY_FROM_ANSWERS

}  // namespace

namespace {

// Codes that say the file itself is wrong, not that it cannot be reached just now.
bool isDamage(int rc) {
    rc &= 0xFF;
    return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT;
}

// Another process holds the database: it will be free again.
bool isBusy(int rc) {
    rc &= 0xFF;
    return rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
}

// Every connection, to our file or one from outside: nothing stored in a database may run
// code of its own (triggers, views, functions the schema names) or loosen these settings.
void harden(sqlite3* db) {
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
}

struct SchemaCheck {
    enum Kind { Empty, Ours, Newer, Foreign, Unreadable } kind = Unreadable;
    int version = 0;
    int rc = SQLITE_OK;  // for Unreadable
    std::string why;
};

void finalizeStatement(sqlite3_stmt* s) {
    sqlite3_finalize(s);
}

// Runs `sql` with its values set by `bind`, calling `row` for each row; SQLITE_OK, or the
// result code of the step that failed.
template <typename Bind, typename Row>
int query(sqlite3* db, const char* sql, Bind&& bind, Row&& row) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    if (rc != SQLITE_OK) return rc;
    nimbra::Handle<sqlite3_stmt*, finalizeStatement, nullptr> s(raw);
    bind(s.get());
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) row(s.get());
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

template <typename Row>
int query(sqlite3* db, const char* sql, Row&& row) {
    return query(
        db, sql, [](sqlite3_stmt*) {}, std::forward<Row>(row));
}

std::string columnText(sqlite3_stmt* s, int i) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
    return text ? text : "";
}

// What the file holds, read without changing it.
SchemaCheck inspect(sqlite3* db) {
    SchemaCheck check;
    int rc = query(db, "PRAGMA user_version",
                   [&](sqlite3_stmt* s) { check.version = sqlite3_column_int(s, 0); });
    bool table = false;
    int objects = 0;
    if (rc == SQLITE_OK) {
        rc = query(db, "SELECT type, name FROM sqlite_schema", [&](sqlite3_stmt* s) {
            ++objects;
            const std::string type = columnText(s, 0), name = columnText(s, 1);
            const auto among = [&](const auto& names) {
                return std::find_if(std::begin(names), std::end(names),
                                    [&](const char* n) { return name == n; }) != std::end(names);
            };
            if (type == "table" && name == "answers") {
                table = true;
            } else if (type == "index" && among(kIndexNames)) {
            } else if ((type == "table" || type == "index") && among(kSummaryNames) &&
                       check.version >= kSummariesSince) {
            } else if (type == "table" && name == "model_fit" && check.version >= kModelFitSince) {
            } else if (name.rfind("sqlite_", 0) != 0 && check.why.empty()) {
                check.why = "holds a " + type + " \"" + name.substr(0, 64) + "\" that is not ours";
            }
        });
    }
    if (rc != SQLITE_OK) {
        check.rc = rc;
        check.why = sqlite3_errmsg(db);
        return check;
    }
    if (objects == 0) {
        check.kind = SchemaCheck::Empty;
        return check;
    }
    if (check.why.empty() && !table) check.why = "holds no answers table";
    // A newer format may have added columns: its table is left for the version that knows it.
    if (check.why.empty() && check.version <= kHistoryVersion) {
        const std::size_t expected = columnsOf(check.version);
        std::size_t i = 0;
        bool same = true;
        rc = query(db, "PRAGMA table_info(answers)", [&](sqlite3_stmt* s) {
            same = same && i < expected && columnText(s, 1) == kColumns[i].name;
            ++i;
        });
        if (rc != SQLITE_OK || !same || i != expected)
            check.why = "an answers table of another shape";
    }
    if (!check.why.empty()) {
        check.kind = SchemaCheck::Foreign;
    } else {
        check.kind = check.version > kHistoryVersion ? SchemaCheck::Newer : SchemaCheck::Ours;
    }
    return check;
}

}  // namespace

StudyHistory::StudyHistory(const std::filesystem::path& file) : file_(file) {
    if (open(file) != Opened::Damaged) return;
    // Not a database of ours (or a damaged one): kept aside, never deleted, and started anew.
    const std::string why = error_;
    std::filesystem::path aside;
    if (!moveAside(file, ".damaged", &aside)) return;
    nimbra::WriteBootLog("history: " + why + "; kept aside as " + aside.filename().string());
    open(file);
}

StudyHistory::~StudyHistory() {
    if (pending_.empty()) return;
    if (db_) sqlite3_busy_timeout(db_.get(), 1000);  // the window is closing: a wait is fine
    flush();
    if (!pending_.empty()) {
        nimbra::WriteBootLog("history: " + std::to_string(pending_.size()) +
                             " answers not written, the database stayed locked: " + error_);
    }
}

bool StudyHistory::moveAside(const std::filesystem::path& file, const std::string& suffix,
                             std::filesystem::path* aside) {
    std::filesystem::path moved;
    if (!nimbra::MoveAsideNumbered(file, suffix, &moved)) return false;
    for (const char* journal : {"-wal", "-shm"}) {
        std::filesystem::path extra(file.string() + journal);
        std::error_code ec;
        if (std::filesystem::exists(extra, ec))
            std::filesystem::rename(extra, moved.string() + journal, ec);
    }
    if (aside) *aside = moved;
    return true;
}

namespace {

void closeConnection(sqlite3* db) {
    sqlite3_close_v2(db);
}

// Copies `source` (its main database) into a new file at `file`, one self-contained file.
bool backUpInto(sqlite3* source, const std::filesystem::path& file, std::string& why) {
    ::unlink(file.c_str());
    sqlite3* raw = nullptr;
    const int rc =
        sqlite3_open_v2(file.c_str(), &raw,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
    nimbra::Handle<sqlite3*, closeConnection, nullptr> copy(raw);
    if (rc != SQLITE_OK) {
        why = "cannot create " + file.string();
        return false;
    }
    sqlite3_backup* backup = sqlite3_backup_init(copy.get(), "main", source, "main");
    if (!backup) {
        why = sqlite3_errmsg(copy.get());
        return false;
    }
    const int step = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    if (step != SQLITE_DONE) {
        why = sqlite3_errstr(step);
        return false;
    }
    // One self-contained file: the copy keeps no write-ahead log beside it.
    char* message = nullptr;
    sqlite3_exec(copy.get(), "PRAGMA journal_mode=DELETE", nullptr, nullptr, &message);
    sqlite3_free(message);
    return true;
}

}  // namespace

std::unique_ptr<HistorySnapshot> HistorySnapshot::take(const std::filesystem::path& file,
                                                       std::string& why) {
    sqlite3* raw = nullptr;
    const int rc =
        sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW, nullptr);
    std::unique_ptr<HistorySnapshot> snapshot(new HistorySnapshot(raw));
    if (rc != SQLITE_OK) {
        why = raw ? sqlite3_errmsg(raw) : "cannot open " + file.string();
        return nullptr;
    }
    sqlite3_busy_timeout(raw, 5000);
    // A read begun now holds the history as it is now for as long as the transaction lasts.
    char* message = nullptr;
    if (sqlite3_exec(raw, "BEGIN; SELECT count(*) FROM sqlite_schema;", nullptr, nullptr,
                     &message) != SQLITE_OK) {
        why = message ? message : "cannot read " + file.string();
        sqlite3_free(message);
        return nullptr;
    }
    return snapshot;
}

HistorySnapshot::~HistorySnapshot() {
    sqlite3_close_v2(db_);  // ends the read with it
}

bool HistorySnapshot::copyTo(const std::filesystem::path& file, std::string& why) {
    return backUpInto(db_, file, why);
}

StudyHistory::Db StudyHistory::openFromOutside(const std::filesystem::path& file,
                                               std::string& why) {
    sqlite3* raw = nullptr;
    const int rc =
        sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW, nullptr);
    Db db(raw);  // a handle comes back even on failure, and must be closed
    if (rc != SQLITE_OK) {
        why = sqlite3_errstr(rc);
        return Db();
    }
    harden(db.get());
    return db;
}

bool StudyHistory::isHistoryFile(const std::filesystem::path& file, std::string& why) {
    const Db db = openFromOutside(file, why);
    if (!db) return false;
    const SchemaCheck check = inspect(db.get());
    if (check.kind == SchemaCheck::Newer) {
        why = "of a newer format (" + std::to_string(check.version) + ")";
        return false;
    }
    if (check.kind != SchemaCheck::Ours) {
        why = check.why.empty() ? "holds no answers table" : check.why;
        return false;
    }
    std::string result;
    if (query(db.get(), "PRAGMA quick_check",
              [&](sqlite3_stmt* s) { result = columnText(s, 0); }) != SQLITE_OK) {
        why = sqlite3_errmsg(db.get());
        return false;
    }
    if (result != "ok") {
        why = result.empty() ? "integrity check failed" : result;
        return false;
    }
    return true;
}

namespace {

bool isInteger(sqlite3_stmt* s, int i) {
    return sqlite3_column_type(s, i) == SQLITE_INTEGER;
}

bool isText(sqlite3_stmt* s, int i, std::size_t minBytes, std::size_t maxBytes) {
    if (sqlite3_column_type(s, i) != SQLITE_TEXT) return false;
    const auto bytes = static_cast<std::size_t>(sqlite3_column_bytes(s, i));
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
    return bytes >= minBytes && bytes <= maxBytes && text &&
           nimbra::IsValidUtf8(std::string_view(text, bytes));
}

int stopAfterDeadline(void* deadline) {
    return std::time(nullptr) > *static_cast<std::time_t*>(deadline) ? 1 : 0;
}

}  // namespace

bool StudyHistory::copyAnswers(const std::filesystem::path& source,
                               const std::filesystem::path& target, std::size_t maxWordBytes,
                               std::int64_t& copied, std::int64_t& skipped, std::string& why) {
    copied = skipped = 0;
    const Db from = openFromOutside(source, why);
    if (!from) return false;
    const SchemaCheck check = inspect(from.get());
    if (check.kind != SchemaCheck::Ours) {
        why = check.why.empty() ? "not a history of ours" : check.why;
        return false;
    }
    // A history of any size or shape of query plan is read for a bounded time.
    std::time_t deadline = std::time(nullptr) + kMaxCopySeconds;
    sqlite3_progress_handler(from.get(), 10000, stopAfterDeadline, &deadline);
    const std::string select =
        "SELECT at, word, book, action, quality, wrong_keys, hints, elapsed_ms, mode,"
        " interval_days, ease, " +
        std::string(check.version >= 2 ? "clean" : kLegacyClean) + ", " +
        std::string(check.version >= kRatingSince ? kRatingOf : kLegacyRating) +
        " FROM answers ORDER BY id";
    sqlite3_stmt* rawStatement = nullptr;
    if (sqlite3_prepare_v2(from.get(), select.c_str(), -1, &rawStatement, nullptr) != SQLITE_OK) {
        why = sqlite3_errmsg(from.get());
        return false;
    }
    Statement rows(rawStatement);

    ::unlink(target.c_str());
    StudyHistory to(target);
    if (!to.available() || to.exec("BEGIN") != SQLITE_OK) {
        why = to.error();
        return false;
    }
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(rows.get())) == SQLITE_ROW) {
        sqlite3_stmt* r = rows.get();
        const std::string action = isText(r, 3, 1, 8) ? columnText(r, 3) : "";
        const bool known = action == "grade" || action == "known" || action == "skip" ||
                           action == "recall" || action == "copy";
        const bool sound =
            isInteger(r, 0) && sqlite3_column_int64(r, 0) >= 0 && isText(r, 1, 1, maxWordBytes) &&
            isText(r, 2, 0, 256) && known && isInteger(r, 12) && sqlite3_column_int64(r, 12) >= 0 &&
            sqlite3_column_int64(r, 12) <= 4 && isInteger(r, 4) && sqlite3_column_int(r, 4) >= 0 &&
            sqlite3_column_int(r, 4) <= 5 && isInteger(r, 5) && sqlite3_column_int64(r, 5) >= 0 &&
            sqlite3_column_int64(r, 5) <= 1'000'000 && isInteger(r, 6) &&
            sqlite3_column_int64(r, 6) >= 0 && sqlite3_column_int64(r, 6) <= 1'000'000 &&
            isInteger(r, 7) && sqlite3_column_int64(r, 7) >= 0 && isText(r, 8, 1, 32) &&
            isInteger(r, 9) && sqlite3_column_int64(r, 9) >= 0 &&
            sqlite3_column_int64(r, 9) <= std::numeric_limits<std::int32_t>::max() &&
            sqlite3_column_type(r, 10) != SQLITE_TEXT &&
            sqlite3_column_type(r, 10) != SQLITE_BLOB &&
            std::isfinite(sqlite3_column_double(r, 10)) && isInteger(r, 11);
        if (!sound) {
            ++skipped;
            continue;
        }
        if (copied == kMaxCopiedAnswers) {
            why = "more than " + std::to_string(kMaxCopiedAnswers) + " answers";
            return false;
        }
        Answer a;
        a.at = sqlite3_column_int64(r, 0);
        a.word = columnText(r, 1);
        a.book = columnText(r, 2);
        a.action = action;
        a.quality = sqlite3_column_int(r, 4);
        a.wrongKeys = static_cast<int>(sqlite3_column_int64(r, 5));
        a.hints = static_cast<int>(sqlite3_column_int64(r, 6));
        a.elapsedMs = sqlite3_column_int64(r, 7);
        a.mode = columnText(r, 8);
        a.interval = static_cast<std::int32_t>(sqlite3_column_int64(r, 9));
        a.ease = sqlite3_column_double(r, 10);
        a.clean = sqlite3_column_int64(r, 11) != 0;
        a.rating = static_cast<int>(sqlite3_column_int64(r, 12));
        if (to.insert(a) != SQLITE_DONE) {
            to.fail("cannot copy an answer");
            why = to.error();
            return false;
        }
        ++copied;
    }
    if (step != SQLITE_DONE) {
        why = step == SQLITE_INTERRUPT
                  ? "took longer than " + std::to_string(kMaxCopySeconds) + " s"
                  : sqlite3_errmsg(from.get());
        return false;
    }
    if (to.exec("COMMIT") != SQLITE_OK) {
        why = to.error();
        return false;
    }
    return true;
}

void StudyHistory::fail(const std::string& what) {
    error_ = what + ": " + (db_ ? sqlite3_errmsg(db_.get()) : "cannot open");
}

int StudyHistory::exec(const char* sql) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db_.get(), sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) error_ = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    return rc;
}

void StudyHistory::closeStatements() {
    for (Statement* s :
         {&insert_, &countSince_, &weak_, &weakCount_, &today_, &todayNew_, &countBetween_,
          &anyBetween_, &wrongWords_, &lastThree_, &wordSummary_, &daySummary_})
        s->reset();
}

StudyHistory::Opened StudyHistory::open(const std::filesystem::path& file) {
    retryOpen_ = false;
    closeStatements();
    db_.reset();
    if (file.has_parent_path()) nimbra::EnsurePrivateDir(file.parent_path());
    sqlite3* raw = nullptr;
    const int rc =
        sqlite3_open_v2(file.c_str(), &raw,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
    db_.reset(raw);  // a handle comes back even on failure, and must be closed
    if (rc != SQLITE_OK) {
        fail("cannot open " + file.string());
        db_.reset();
        return isDamage(rc) ? Opened::Damaged : Opened::Unavailable;
    }
    harden(db_.get());
    // Until the file is known to be ours, nothing is written into it: closing would otherwise
    // copy a write-ahead log left by another database over the learner's answers.
    sqlite3_db_config(db_.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // A lock held by another process is waited for only briefly: the window must not freeze,
    // and an answer that finds it locked waits in memory instead (see record()).
    sqlite3_busy_timeout(db_.get(), 20);
    const SchemaCheck check = inspect(db_.get());
    switch (check.kind) {
        case SchemaCheck::Unreadable:
            error_ = "cannot read " + file.string() + ": " + check.why;
            retryOpen_ = isBusy(check.rc);
            db_.reset();
            return isDamage(check.rc) ? Opened::Damaged : Opened::Unavailable;
        case SchemaCheck::Foreign:
            error_ = file.filename().string() + " " + check.why;
            db_.reset();
            return Opened::Damaged;
        case SchemaCheck::Newer:
            error_ = file.filename().string() + " is of a newer format (" +
                     std::to_string(check.version) + "); left as it is";
            db_.reset();
            return Opened::Unavailable;
        case SchemaCheck::Empty:
        case SchemaCheck::Ours:
            break;
    }
    // WAL: an answer is one short append. NORMAL: words.json carries the schedule durably; a
    // power cut may cost the history its last answers, never its consistency.
    int code = exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
    // A current file is not written to here: another copy may hold it locked for a while.
    if (code == SQLITE_OK &&
        (check.kind == SchemaCheck::Empty || check.version < kHistoryVersion)) {
        std::string setUp = "BEGIN IMMEDIATE;";
        if (check.kind == SchemaCheck::Empty) setUp += createTableSql();
        // From 0 only the indexes may be missing.
        if (check.kind == SchemaCheck::Ours && check.version < 2) setUp += kAddClean;
        if (check.kind == SchemaCheck::Ours && check.version < kRatingSince) setUp += kAddRating;
        setUp += kIndexes;
        if (check.kind == SchemaCheck::Empty || check.version < kSummariesSince)
            setUp += kSummaries;
        if (check.kind == SchemaCheck::Empty || check.version < kModelFitSince)
            setUp += kModelFitTable;
        code = exec(setUp.c_str());
        if (code == SQLITE_OK && check.kind == SchemaCheck::Ours && check.version < kSummariesSince)
            code = summarizeAnswers();
        if (code == SQLITE_OK)
            code = exec(
                ("PRAGMA user_version = " + std::to_string(kHistoryVersion) + "; COMMIT;").c_str());
    }
    if (code != SQLITE_OK) {
        const std::string why = error_;
        exec("ROLLBACK");
        error_ = why;
        retryOpen_ = isBusy(code);
        db_.reset();
        return isDamage(code) ? Opened::Damaged : Opened::Unavailable;
    }
    sqlite3_db_config(db_.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    // The statements of every call, prepared once. The insert fails first on a table of
    // another shape: a file that is not ours.
    const struct {
        Statement* into;
        const char* sql;
    } statements[] = {{&insert_, kInsert},
                      {&countSince_, kCountSince},
                      {&weak_, kWeakWords},
                      {&weakCount_, kWeakCount},
                      {&today_, kToday},
                      {&todayNew_, kTodayNew},
                      {&countBetween_, kCountBetween},
                      {&anyBetween_, kAnyBetween},
                      {&wrongWords_, kWrongWords},
                      {&lastThree_, kLastThree},
                      {&wordSummary_, kWordSummary},
                      {&daySummary_, kDaySummary}};
    for (const auto& [into, sql] : statements) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v3(db_.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &statement,
                               nullptr) != SQLITE_OK) {
            fail("an answers table of another shape");
            closeStatements();
            db_.reset();
            return Opened::Damaged;
        }
        into->reset(statement);
    }
    error_.clear();
    return Opened::Ok;
}

bool StudyHistory::record(const Answer& a) {
    if (!db_ && !retryOpen_) return false;
    pending_.push_back(a);
    return flush();
}

bool StudyHistory::flush() {
    if (!db_) {
        if (!retryOpen_) return false;
        if (open(file_) != Opened::Ok) return retryOpen_;  // still locked: the answers wait
    }
    const auto waitOrFail = [&](int rc, const char* what) {
        const std::string why = std::string(what) + ": " + sqlite3_errmsg(db_.get());
        exec("ROLLBACK");  // fails harmlessly when no transaction was begun
        error_ = why;
        if (!isBusy(rc)) pending_.clear();  // not a lock: these answers cannot be written
        return isBusy(rc);
    };
    if (const int rc = exec("BEGIN IMMEDIATE"); rc != SQLITE_OK) return waitOrFail(rc, "locked");
    for (const Answer& a : pending_) {
        if (const int rc = insert(a); rc != SQLITE_DONE)
            return waitOrFail(rc, "cannot record an answer");
    }
    if (const int rc = exec("COMMIT"); rc != SQLITE_OK)
        return waitOrFail(rc, "cannot record an answer");
    pending_.clear();
    error_.clear();
    return true;
}

int StudyHistory::insert(const Answer& a) {
    sqlite3_stmt* s = insert_.get();
    sqlite3_reset(s);
    // Values are bound, never pasted into the statement: a word is only ever data.
    sqlite3_bind_int64(s, 1, a.at);
    sqlite3_bind_text(s, 2, a.word.data(), static_cast<int>(a.word.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 3, a.book.data(), static_cast<int>(a.book.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 4, a.action.data(), static_cast<int>(a.action.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(s, 5, a.quality);
    sqlite3_bind_int(s, 6, a.wrongKeys);
    sqlite3_bind_int(s, 7, a.hints);
    sqlite3_bind_int64(s, 8, a.elapsedMs);
    sqlite3_bind_text(s, 9, a.mode.data(), static_cast<int>(a.mode.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(s, 10, a.interval);
    sqlite3_bind_double(s, 11, a.ease);
    sqlite3_bind_int(s, 12, a.clean ? 1 : 0);
    sqlite3_bind_int(s, 13, a.rating);
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    if (rc != SQLITE_DONE) return rc;
    return summarize(a);
}

int StudyHistory::lastThreeOf(const std::string& word, std::vector<bool>& clean) {
    sqlite3_stmt* s = lastThree_.get();
    sqlite3_bind_text(s, 1, word.data(), static_cast<int>(word.size()), SQLITE_TRANSIENT);
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) clean.push_back(sqlite3_column_int(s, 0) != 0);
    sqlite3_reset(s);
    return rc;
}

int StudyHistory::summarize(const Answer& a) {
    std::vector<bool> lastThree;
    int rc = lastThreeOf(a.word, lastThree);
    if (rc != SQLITE_DONE) return rc;

    sqlite3_stmt* s = wordSummary_.get();
    sqlite3_bind_text(s, 1, a.word.data(), static_cast<int>(a.word.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(s, 2, a.at);
    sqlite3_bind_int64(s, 3, a.at);
    sqlite3_bind_int(s, 4, isWeak(lastThree) ? 1 : 0);
    sqlite3_bind_int(s, 5, a.wrongKeys > 0 ? a.wrongKeys : 0);
    sqlite3_bind_int(s, 6, a.wrongKeys > 0 ? 1 : 0);
    rc = sqlite3_step(s);
    sqlite3_reset(s);
    if (rc != SQLITE_DONE) return rc;

    s = daySummary_.get();
    sqlite3_bind_int64(s, 1, nimbra::LocalMidnight(a.at));
    sqlite3_bind_int(s, 2, a.clean ? 1 : 0);
    sqlite3_bind_int64(s, 3, a.elapsedMs);
    rc = sqlite3_step(s);
    sqlite3_reset(s);
    return rc;
}

bool StudyHistory::takeBack(const std::string& word, std::int64_t at) {
    // Still waiting for a lock: it never reached the file.
    const auto waiting = std::find_if(pending_.rbegin(), pending_.rend(),
                                      [&](const Answer& a) { return a.word == word; });
    if (waiting != pending_.rend()) {
        if (waiting->at != at) return false;
        pending_.erase(std::next(waiting).base());
        return true;
    }
    if (!db_) return false;
    if (exec("BEGIN IMMEDIATE") != SQLITE_OK) {
        fail("cannot take an answer back");
        return false;
    }
    // Each statement prepared here, values bound: an undo is rare, nothing is kept for it.
    sqlite3* db = db_.get();
    const auto bindWord = [&](sqlite3_stmt* s) {
        sqlite3_bind_text(s, 1, word.data(), static_cast<int>(word.size()), SQLITE_TRANSIENT);
    };
    const auto noRows = [](sqlite3_stmt*) {};
    std::int64_t id = 0, foundAt = 0, elapsedMs = 0;
    int clean = 0;
    int rc = query(db, kLastOfWord, bindWord, [&](sqlite3_stmt* s) {
        id = sqlite3_column_int64(s, 0);
        foundAt = sqlite3_column_int64(s, 1);
        clean = sqlite3_column_int(s, 2) != 0 ? 1 : 0;
        elapsedMs = sqlite3_column_int64(s, 3);
    });
    if (rc != SQLITE_OK || id == 0 || foundAt != at) {
        exec("ROLLBACK");
        if (rc != SQLITE_OK) fail("cannot take an answer back");
        return false;
    }
    const std::int64_t day = nimbra::LocalMidnight(at);
    const auto bindDay = [&](sqlite3_stmt* s) {
        sqlite3_bind_int64(s, 1, day);
        sqlite3_bind_int(s, 2, clean);
        sqlite3_bind_int64(s, 3, elapsedMs);
    };
    rc = query(
        db, kDeleteAnswer, [&](sqlite3_stmt* s) { sqlite3_bind_int64(s, 1, id); }, noRows);
    if (rc == SQLITE_OK) rc = query(db, kDayWithout, bindDay, noRows);
    if (rc == SQLITE_OK) {
        rc = query(
            db, kDropEmptyDay, [&](sqlite3_stmt* s) { sqlite3_bind_int64(s, 1, day); }, noRows);
    }
    if (rc == SQLITE_OK) rc = query(db, kDropWordSummary, bindWord, noRows);
    std::vector<bool> lastThree;
    if (rc == SQLITE_OK && (rc = lastThreeOf(word, lastThree)) == SQLITE_DONE) rc = SQLITE_OK;
    if (rc == SQLITE_OK) {
        const auto bindWordAndWeak = [&](sqlite3_stmt* s) {
            bindWord(s);
            sqlite3_bind_int(s, 2, isWeak(lastThree) ? 1 : 0);
        };
        rc = query(db, kWordSummaryOfWord, bindWordAndWeak, noRows);
    }
    if (rc == SQLITE_OK) rc = exec("COMMIT");
    if (rc != SQLITE_OK) {
        fail("cannot take an answer back");
        exec("ROLLBACK");
        return false;
    }
    return true;
}

int StudyHistory::summarizeAnswers() {
    // One pass over the answers in the order they were written, not a query per summary: on a
    // heavy history the start that upgrades it waits for this.
    struct Word {
        std::int64_t first = 0, last = 0, lastId = 0, wrongKeys = 0, wrongAnswers = 0;
        std::vector<std::pair<std::pair<std::int64_t, std::int64_t>, bool>> recent;  // newest 3
    };
    struct Day {
        std::int64_t answers = 0, clean = 0, ms = 0;
    };
    std::unordered_map<std::string, Word> words;
    std::map<std::int64_t, Day> days;
    std::int64_t from = 1, to = 0, midnight = 0;  // the day of the previous answer
    int rc = query(db_.get(),
                   "SELECT id, at, word, clean, elapsed_ms, wrong_keys FROM answers ORDER BY id",
                   [&](sqlite3_stmt* r) {
                       const std::int64_t id = sqlite3_column_int64(r, 0);
                       const std::int64_t at = sqlite3_column_int64(r, 1);
                       const bool clean = sqlite3_column_int(r, 3) != 0;
                       const std::int64_t wrong = sqlite3_column_int64(r, 5);
                       Word& w = words[columnText(r, 2)];
                       if (w.recent.empty() || at < w.first) w.first = at;
                       if (w.recent.empty() || at >= w.last) w.last = at;
                       if (wrong > 0) {
                           w.wrongKeys += wrong;
                           ++w.wrongAnswers;
                       }
                       // The word's three latest answers by time (then by id), newest first.
                       w.recent.push_back({{at, id}, clean});
                       std::sort(w.recent.begin(), w.recent.end(),
                                 [](const auto& x, const auto& y) { return x.first > y.first; });
                       if (w.recent.size() > 3) w.recent.pop_back();
                       if (at < from || at >= to) {
                           midnight = nimbra::LocalMidnight(at);
                           from = midnight;
                           to = nimbra::LocalMidnight(at, 1);
                       }
                       Day& day = days[midnight];
                       day.answers += 1;
                       day.clean += clean ? 1 : 0;
                       day.ms += sqlite3_column_int64(r, 4);
                   });
    if (rc != SQLITE_OK) {
        fail("cannot summarize the answers");
        return rc;
    }
    sqlite3_stmt* raw = nullptr;
    rc = sqlite3_prepare_v2(db_.get(),
                            "INSERT INTO word_summary (word, first_at, last_at, weak, wrong_keys,"
                            " wrong_answers) VALUES (?, ?, ?, ?, ?, ?)",
                            -1, &raw, nullptr);
    Statement word(raw);
    for (const auto& [spelling, w] : words) {
        if (rc != SQLITE_OK) break;
        std::vector<bool> lastThree;
        for (const auto& answer : w.recent) lastThree.push_back(answer.second);
        sqlite3_bind_text(word.get(), 1, spelling.data(), static_cast<int>(spelling.size()),
                          SQLITE_STATIC);
        sqlite3_bind_int64(word.get(), 2, w.first);
        sqlite3_bind_int64(word.get(), 3, w.last);
        sqlite3_bind_int(word.get(), 4, isWeak(lastThree) ? 1 : 0);
        sqlite3_bind_int64(word.get(), 5, w.wrongKeys);
        sqlite3_bind_int64(word.get(), 6, w.wrongAnswers);
        rc = sqlite3_step(word.get()) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db_.get());
        sqlite3_reset(word.get());
    }
    raw = nullptr;
    if (rc == SQLITE_OK)
        rc = sqlite3_prepare_v2(db_.get(),
                                "INSERT INTO day_summary (day, answers, clean, elapsed_ms)"
                                " VALUES (?, ?, ?, ?)",
                                -1, &raw, nullptr);
    Statement put(raw);
    for (const auto& [day, d] : days) {
        if (rc != SQLITE_OK) break;
        sqlite3_bind_int64(put.get(), 1, day);
        sqlite3_bind_int64(put.get(), 2, d.answers);
        sqlite3_bind_int64(put.get(), 3, d.clean);
        sqlite3_bind_int64(put.get(), 4, d.ms);
        rc = sqlite3_step(put.get()) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db_.get());
        sqlite3_reset(put.get());
    }
    if (rc != SQLITE_OK) fail("cannot summarize the answers");
    return rc;
}

namespace {

// The one count a statement with one time bound answers.
std::int64_t countFrom(sqlite3_stmt* s, std::int64_t from) {
    sqlite3_reset(s);
    sqlite3_bind_int64(s, 1, from);
    std::int64_t count = 0;
    if (sqlite3_step(s) == SQLITE_ROW) count = sqlite3_column_int64(s, 0);
    sqlite3_reset(s);
    return count;
}

}  // namespace

std::int64_t StudyHistory::wordsSince(std::int64_t dayStart) {
    return db_ ? countFrom(countSince_.get(), dayStart) : 0;
}

std::vector<std::string> StudyHistory::wordListSince(std::int64_t dayStart) {
    std::vector<std::string> words;
    if (!db_) return words;
    query(
        db_.get(), "SELECT word FROM answers WHERE at >= ?1 GROUP BY word ORDER BY MIN(at), word",
        [&](sqlite3_stmt* s) { sqlite3_bind_int64(s, 1, dayStart); },
        [&](sqlite3_stmt* s) { words.push_back(columnText(s, 0)); });
    return words;
}

std::int64_t StudyHistory::newWordsSince(std::int64_t dayStart) {
    return db_ ? countFrom(todayNew_.get(), dayStart) : 0;
}

std::vector<std::string> StudyHistory::weakWords() {
    std::vector<std::string> words;
    for (WeakWord& w : weakList()) words.push_back(std::move(w.word));
    return words;
}

std::vector<WeakWord> StudyHistory::weakList() {
    std::vector<WeakWord> words;
    if (!db_) return words;
    sqlite3_stmt* s = weak_.get();
    sqlite3_reset(s);
    while (sqlite3_step(s) == SQLITE_ROW) {
        words.push_back({columnText(s, 0), sqlite3_column_int64(s, 1), sqlite3_column_int64(s, 2)});
    }
    sqlite3_reset(s);
    return words;
}

std::int64_t StudyHistory::weakCount() {
    if (!db_) return 0;
    std::int64_t count = 0;
    sqlite3_stmt* s = weakCount_.get();
    if (sqlite3_step(s) == SQLITE_ROW) count = sqlite3_column_int64(s, 0);
    sqlite3_reset(s);
    return count;
}

std::unordered_map<std::string, std::int64_t> StudyHistory::lastMisses(
    const std::vector<std::string>& words) {
    std::unordered_map<std::string, std::int64_t> out;
    if (!db_) return out;
    // By the word's own index, newest first: one row read per word.
    const std::string sql = std::string("SELECT at FROM answers WHERE word = ?1 AND") +
                            " (wrong_keys > 0 OR " + kRatingOf + " = 1)" +
                            " ORDER BY at DESC LIMIT 1";
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db_.get(), sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) return out;
    const Statement lastMiss(raw);
    for (const std::string& word : words) {
        sqlite3_bind_text(lastMiss.get(), 1, word.data(), static_cast<int>(word.size()),
                          SQLITE_STATIC);
        if (sqlite3_step(lastMiss.get()) == SQLITE_ROW)
            out[word] = sqlite3_column_int64(lastMiss.get(), 0);
        sqlite3_reset(lastMiss.get());
    }
    return out;
}

namespace {

// Steps a statement whose parameters are bound, calling `row` for each row, and leaves it
// reset for the next call.
template <typename Row>
void eachRow(sqlite3_stmt* s, Row&& row) {
    while (sqlite3_step(s) == SQLITE_ROW) row(s);
    sqlite3_reset(s);
}

}  // namespace

std::int64_t StudyHistory::between(sqlite3_stmt* s, std::int64_t from, std::int64_t to) {
    sqlite3_bind_int64(s, 1, from);
    sqlite3_bind_int64(s, 2, to);
    std::int64_t value = 0;
    eachRow(s, [&](sqlite3_stmt* row) { value = sqlite3_column_int64(row, 0); });
    return value;
}

HistoryStats StudyHistory::stats(std::int64_t now, int dayCount, int wrongWords) {
    HistoryStats out;
    out.days.assign(static_cast<std::size_t>(std::max(dayCount, 0)), 0);
    if (!db_) return out;
    const std::int64_t todayStart = nimbra::LocalMidnight(now);
    sqlite3_bind_int64(today_.get(), 1, todayStart);
    eachRow(today_.get(), [&](sqlite3_stmt* s) {
        out.todayAnswers = sqlite3_column_int64(s, 0);
        out.todayMs = sqlite3_column_int64(s, 1);
        out.todayClean = sqlite3_column_int64(s, 2);
    });
    sqlite3_bind_int64(todayNew_.get(), 1, todayStart);
    eachRow(todayNew_.get(),
            [&](sqlite3_stmt* s) { out.todayNewWords = sqlite3_column_int64(s, 0); });

    // Today's day ends at the next midnight; an answer stamped later (a clock put back) counts
    // today rather than nowhere.
    for (int ago = 0; ago < dayCount; ++ago) {
        const std::int64_t end = ago == 0 ? std::numeric_limits<std::int64_t>::max()
                                          : nimbra::LocalMidnight(now, 1 - ago);
        out.days[out.days.size() - 1 - static_cast<std::size_t>(ago)] =
            between(countBetween_.get(), nimbra::LocalMidnight(now, -ago), end);
    }

    // Back from today, or from yesterday while today has no answer yet, to the first day
    // without one.
    const auto studied = [&](int ago) {
        return between(anyBetween_.get(), nimbra::LocalMidnight(now, -ago),
                       nimbra::LocalMidnight(now, 1 - ago)) != 0;
    };
    for (int ago = studied(0) ? 0 : 1; studied(ago); ++ago) ++out.streak;

    out.wrongWords = mostWrongKeys(wrongWords);
    return out;
}

std::optional<ModelFit> StudyHistory::modelFit() {
    if (!db_) return std::nullopt;
    std::optional<ModelFit> fit;
    query(db_.get(),
          "SELECT fitted_at, reviews, parameters, log_loss, default_log_loss, used FROM model_fit",
          [&](sqlite3_stmt* s) {
              ModelFit f;
              f.fittedAt = sqlite3_column_int64(s, 0);
              f.reviews = sqlite3_column_int64(s, 1);
              std::istringstream text(columnText(s, 2));
              for (double v; text >> v;) f.parameters.push_back(v);
              f.logLoss = sqlite3_column_double(s, 3);
              f.defaultLogLoss = sqlite3_column_double(s, 4);
              f.used = sqlite3_column_int(s, 5) != 0;
              fit = std::move(f);
          });
    return fit;
}

bool StudyHistory::saveModelFit(const ModelFit& fit) {
    if (!db_) return false;
    std::string parameters;
    char number[32];
    for (const double v : fit.parameters) {
        std::snprintf(number, sizeof number, "%.17g", v);
        parameters += (parameters.empty() ? "" : " ") + std::string(number);
    }
    const int rc = query(
        db_.get(),
        "INSERT OR REPLACE INTO model_fit (id, fitted_at, reviews, parameters, log_loss,"
        " default_log_loss, used) VALUES (1, ?, ?, ?, ?, ?, ?)",
        [&](sqlite3_stmt* s) {
            sqlite3_bind_int64(s, 1, fit.fittedAt);
            sqlite3_bind_int64(s, 2, fit.reviews);
            sqlite3_bind_text(s, 3, parameters.data(), static_cast<int>(parameters.size()),
                              SQLITE_TRANSIENT);
            sqlite3_bind_double(s, 4, fit.logLoss);
            sqlite3_bind_double(s, 5, fit.defaultLogLoss);
            sqlite3_bind_int(s, 6, fit.used ? 1 : 0);
        },
        [](sqlite3_stmt*) {});
    if (rc != SQLITE_OK) {
        fail("cannot keep the model's parameters");
        return false;
    }
    return true;
}

bool StudyHistory::eachReview(const std::filesystem::path& file,
                              const std::function<void(const Review&)>& each, std::string& why) {
    const Db db = openFromOutside(file, why);
    if (!db) return false;
    // Read in the order the rows lie, then put word by word here: asked for in that order, the
    // database walked its word index and looked each row up, a million lookups on a heavy
    // history, at the first start that replays it.
    struct Row {
        std::uint32_t word, action, mode;
        std::int32_t rating, interval;
        std::int64_t at, id;
    };
    std::vector<Row> rows;
    std::vector<std::string> texts;  // words, actions and modes, each once
    std::unordered_map<std::string, std::uint32_t> index;
    const auto intern = [&](sqlite3_stmt* s, int column) {
        const auto [it, fresh] =
            index.try_emplace(columnText(s, column), static_cast<std::uint32_t>(texts.size()));
        if (fresh) texts.push_back(it->first);
        return it->second;
    };
    const std::string select = std::string("SELECT word, at, action, ") + kRatingOf +
                               ", mode, interval_days, id FROM answers";
    const int rc = query(db.get(), select.c_str(), [&](sqlite3_stmt* s) {
        rows.push_back({intern(s, 0), intern(s, 2), intern(s, 4), sqlite3_column_int(s, 3),
                        sqlite3_column_int(s, 5), sqlite3_column_int64(s, 1),
                        sqlite3_column_int64(s, 6)});
    });
    if (rc != SQLITE_OK) {
        why = sqlite3_errmsg(db.get());
        return false;
    }
    // Words in the order of their spelling, as the database gave them: ranked once.
    std::vector<std::uint32_t> byText(texts.size());
    for (std::uint32_t i = 0; i < byText.size(); ++i) byText[i] = i;
    std::sort(byText.begin(), byText.end(),
              [&](std::uint32_t a, std::uint32_t b) { return texts[a] < texts[b]; });
    std::vector<std::uint32_t> rank(texts.size());
    for (std::uint32_t i = 0; i < byText.size(); ++i) rank[byText[i]] = i;
    std::sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
        if (a.word != b.word) return rank[a.word] < rank[b.word];
        return a.at != b.at ? a.at < b.at : a.id < b.id;
    });
    Review r;
    for (const Row& row : rows) {
        r.word = texts[row.word];
        r.at = row.at;
        r.action = texts[row.action];
        r.rating = row.rating;
        r.mode = texts[row.mode];
        r.interval = row.interval;
        each(r);
    }
    return true;
}

std::vector<WrongWord> StudyHistory::mostWrongKeys(int limit) {
    std::vector<WrongWord> words;
    if (!db_) return words;
    sqlite3_bind_int(wrongWords_.get(), 1, limit);
    eachRow(wrongWords_.get(), [&](sqlite3_stmt* s) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        words.push_back({text ? text : "", sqlite3_column_int64(s, 1), sqlite3_column_int64(s, 2)});
    });
    return words;
}

}  // namespace quillmere
