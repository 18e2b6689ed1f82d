#include "history/history_schema.h"

#include <algorithm>
#include <iterator>

#include "base/sqlite_statement.h"
#include "history/history_summaries.h"

namespace quillmere {
namespace {

using nimbra::columnText;
using nimbra::query;

// The answers table, column by column, each with the format that added it: a file is ours
// only when its table has exactly the columns of its format, in this order.
struct Column {
    const char* name;
    const char* type;
    int since = 0;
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
    // 1..4 as the schedule took it; 0: none; -1: an answer from before, rated by kLegacyRating.
    // Rewriting every row of a heavy history held up its first start: older rows keep the
    // default and are read by the rule of then.
    {"rating", "INTEGER NOT NULL DEFAULT -1", 5},
    // Where the answer was given: the installation's id and its own count there. Null in rows
    // from before (given here, counted by their row id).
    {"device", "TEXT", 6},
    {"seq", "INTEGER", 6},
    // What replaying the answer needs: letters right at the first try (-1: not kept), the
    // word's place in its list, and the book a new record was claimed by.
    {"accuracy", "REAL NOT NULL DEFAULT -1", 6},
    {"slot", "INTEGER NOT NULL DEFAULT 0", 6},
    {"claim", "TEXT NOT NULL DEFAULT ''", 6},
};

std::size_t columnsOf(int version) {
    return static_cast<std::size_t>(
        std::count_if(std::begin(kColumns), std::end(kColumns),
                      [&](const Column& c) { return c.since <= version; }));
}

// Indexes by name; any other object in the file (a view, a trigger, a table) is not ours.
constexpr const char* kIndexNames[] = {"answers_at", "answers_word", "answers_wrong"};
constexpr const char* kSyncNames[] = {"answers_origin", "takebacks", "takebacks_origin",
                                      "setting_changes"};
constexpr int kSummariesSince = 3;
constexpr const char* kSummaryNames[] = {"word_summary", "word_summary_weak", "word_summary_wrong",
                                         "word_summary_first", "day_summary"};
constexpr int kModelFitSince = 4;

#define QM_LEGACY_CLEAN \
    "(action = 'known' OR (action = 'grade' AND quality >= 4 AND wrong_keys = 0 AND hints = 0))"
// A grade by its quality, a known word Easy, a skip Again.
#define QM_LEGACY_RATING                                                                          \
    "(CASE action WHEN 'known' THEN 4 WHEN 'skip' THEN 1 WHEN 'grade' THEN"                       \
    " (CASE WHEN quality >= 5 THEN 4 WHEN quality = 4 THEN 3 WHEN quality = 3 THEN 2 ELSE 1 END)" \
    " ELSE 0 END)"

std::string createTableSql() {
    std::string sql = "CREATE TABLE answers (";
    for (const Column& c : kColumns) {
        if (c.since > 0) continue;
        if (&c != kColumns) sql += ", ";
        sql += std::string(c.name) + " " + c.type;
    }
    return sql + ");";
}

std::string addColumnSql(int version) {
    std::string sql;
    for (const Column& c : kColumns) {
        if (c.since == version)
            sql += "ALTER TABLE answers ADD COLUMN " + std::string(c.name) + " " + c.type + ";";
    }
    return sql;
}

// One format's step: what it adds to the one before.
struct Step {
    int version;
    std::string sql;
    int (*fill)(sqlite3* db) = nullptr;  // then, from the answers already there
};

const Step kSteps[] = {
    {0, createTableSql()},
    {1,
     "CREATE INDEX IF NOT EXISTS answers_at ON answers(at);"
     "CREATE INDEX IF NOT EXISTS answers_word ON answers(word, at);"
     // Only the answers with wrong keys, for the words typed worst: most answers have none.
     "CREATE INDEX IF NOT EXISTS answers_wrong ON answers(word, wrong_keys) WHERE wrong_keys > 0;"},
    {2, addColumnSql(2) + "UPDATE answers SET clean = " QM_LEGACY_CLEAN ";"},
    // What the statistics and the error book read, kept up to date with each answer so that
    // no query reads the whole history. A word's row: its first and last answer, whether it
    // is weak (isWeak), its wrong keys. A day's row (its local midnight): answers, clean
    // ones, time typing.
    {kSummariesSince,
     "CREATE TABLE word_summary (word TEXT PRIMARY KEY, first_at INTEGER NOT NULL,"
     " last_at INTEGER NOT NULL, weak INTEGER NOT NULL, wrong_keys INTEGER NOT NULL,"
     " wrong_answers INTEGER NOT NULL) WITHOUT ROWID;"
     "CREATE INDEX word_summary_weak ON word_summary(last_at DESC, word) WHERE weak;"
     "CREATE INDEX word_summary_wrong ON word_summary(wrong_keys DESC, word) WHERE wrong_keys > 0;"
     "CREATE INDEX word_summary_first ON word_summary(first_at);"
     "CREATE TABLE day_summary (day INTEGER PRIMARY KEY, answers INTEGER NOT NULL,"
     " clean INTEGER NOT NULL, elapsed_ms INTEGER NOT NULL);",
     summarizeAllAnswers},
    // The last fit of the memory model to these answers: one row, replaced by each fit.
    {kModelFitSince,
     "CREATE TABLE model_fit (id INTEGER PRIMARY KEY CHECK (id = 1), fitted_at INTEGER NOT NULL,"
     " reviews INTEGER NOT NULL, parameters TEXT NOT NULL, log_loss REAL NOT NULL,"
     " default_log_loss REAL NOT NULL, used INTEGER NOT NULL);"},
    {kRatingSince, addColumnSql(kRatingSince)},
    // What sync needs: each answer's origin, unique across computers; the answers taken back
    // (so that one never comes back from another computer); each setting's last change.
    {kSyncSince,
     addColumnSql(kSyncSince) +
         "CREATE UNIQUE INDEX answers_origin ON answers(device, seq) WHERE device IS NOT NULL;"
         "CREATE TABLE takebacks (id INTEGER PRIMARY KEY, device TEXT NOT NULL,"
         " seq INTEGER NOT NULL);"
         "CREATE UNIQUE INDEX takebacks_origin ON takebacks(device, seq);"
         "CREATE TABLE setting_changes (key TEXT PRIMARY KEY, value TEXT NOT NULL,"
         " at INTEGER NOT NULL, device TEXT NOT NULL) WITHOUT ROWID;"},
};
static_assert(std::size(kSteps) == kHistoryVersion + 1, "one step per format");

}  // namespace

const char* const kLegacyClean = QM_LEGACY_CLEAN;
const char* const kLegacyRating = QM_LEGACY_RATING;
const char* const kRatingOf = "(CASE WHEN rating >= 0 THEN rating ELSE " QM_LEGACY_RATING " END)";
#undef QM_LEGACY_CLEAN
#undef QM_LEGACY_RATING

bool isDamage(int rc) {
    rc &= 0xFF;
    return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT;
}

bool isBusy(int rc) {
    rc &= 0xFF;
    return rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
}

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
            } else if ((type == "table" || type == "index") && among(kSyncNames) &&
                       check.version >= kSyncSince) {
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

bool upgradeReadsEveryAnswer(const SchemaCheck& check) {
    return check.kind == SchemaCheck::Ours && check.version < kSummariesSince;
}

int upgrade(sqlite3* db, const SchemaCheck& check, std::string& why) {
    // An empty file starts before the first format; a file of format 0 may lack its indexes,
    // which format 1 makes when they are missing.
    const int from = check.kind == SchemaCheck::Empty ? -1 : check.version;
    for (const Step& step : kSteps) {
        if (step.version <= from) continue;
        char* message = nullptr;
        int rc = sqlite3_exec(db, step.sql.c_str(), nullptr, nullptr, &message);
        if (rc != SQLITE_OK) why = message ? message : sqlite3_errstr(rc);
        sqlite3_free(message);
        if (rc == SQLITE_OK && step.fill && (rc = step.fill(db)) != SQLITE_OK)
            why = std::string("cannot summarize the answers: ") + sqlite3_errmsg(db);
        if (rc != SQLITE_OK) return rc;
    }
    const std::string version = "PRAGMA user_version = " + std::to_string(kHistoryVersion);
    const int rc = sqlite3_exec(db, version.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) why = sqlite3_errmsg(db);
    return rc;
}

}  // namespace quillmere
