// The history and the world outside it: a snapshot for a backup, a history from a backup
// checked and its sound answers copied into a file of ours. A database from outside is read
// only, with every hardening on.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>
#include <string>

#include "base/sqlite_statement.h"
#include "base/utf8.h"
#include "history/answer_rules.h"
#include "history/history_schema.h"
#include "history/study_history.h"

namespace quillmere {

namespace {

// Copies `source` (its main database) into a new file at `file`, one self-contained file.
bool backUpInto(sqlite3* source, const std::filesystem::path& file, std::string& why) {
    ::unlink(file.c_str());
    sqlite3* raw = nullptr;
    const int rc =
        sqlite3_open_v2(file.c_str(), &raw,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
    nimbra::SqliteDb copy(raw);
    if (rc != SQLITE_OK) {
        why = "cannot create " + file.string();
        return false;
    }
    // The backup API leaves its errors on the destination connection, so the reason is read from
    // the copy, not the source.
    sqlite3_backup* backup = sqlite3_backup_init(copy.get(), "main", source, "main");
    if (!backup) {
        why = sqlite3_errmsg(copy.get());
        return false;
    }
    // -1 asks for all pages in one step, so success is SQLITE_DONE. The backup object is finished
    // before the result is looked at, so that it is released on failure too.
    const int step = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    if (step != SQLITE_DONE) {
        why = sqlite3_errstr(step);
        return false;
    }
    // One self-contained file: the copy keeps no write-ahead log beside it.
    char* message = nullptr;
    // The pages are copied as they are, header included, so a source in write-ahead mode hands
    // that mode on to the copy until this changes it.
    sqlite3_exec(copy.get(), "PRAGMA journal_mode=DELETE", nullptr, nullptr, &message);
    sqlite3_free(message);
    return true;
}

}  // namespace

// Opens a connection of its own and leaves a read transaction open on it. The snapshot object owns
// that connection from before the first check, so each failing return closes it. On failure the
// result is null and `why` is set.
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
    // Set before the first read, so that a lock held by another connection is waited for, up to 5
    // seconds, rather than failing at once.
    sqlite3_busy_timeout(raw, 5000);
    // A read begun now holds the history as it is now for as long as the transaction lasts.
    char* message = nullptr;
    // BEGIN alone is deferred and reads nothing; the SELECT is what starts the read and fixes the
    // moment the snapshot shows.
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
    // Copies through the connection that holds the read open, so the file shows the history as it
    // was at take(), not at this call.
    return backUpInto(db_, file, why);
}

// An empty Db means failure, with `why` set. Success says little about the content: SQLite reads
// the file only when first queried, so one that is no database can pass here and fail in
// inspect().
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
    // Done before any query, so the file's schema is first read with the hardening in force.
    harden(db.get());
    return db;
}

// Goes from cheap to costly: open, compare the schema, then walk the whole file with quick_check.
// A newer format is told apart from a foreign file so that `why` can name its version.
bool StudyHistory::isHistoryFile(const std::filesystem::path& file, std::string& why) {
    const Db db = openFromOutside(file, why);
    if (!db) return false;
    const SchemaCheck check = inspect(db.get());
    if (check.kind == SchemaCheck::Newer) {
        why = "of a newer format (" + std::to_string(check.version) + ")";
        return false;
    }
    if (check.kind != SchemaCheck::Ours) {
        // inspect() gives no reason for an empty database, so one is supplied here.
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

// SQLite types each value, not each column, so a column declared INTEGER can still hold text or a
// blob in a file from outside.
bool isInteger(sqlite3_stmt* s, int i) {
    return sqlite3_column_type(s, i) == SQLITE_INTEGER;
}

int stopAfterDeadline(void* deadline) {
    // A nonzero return makes SQLite stop the running query with SQLITE_INTERRUPT, which
    // copyAnswers reports as taking too long.
    return std::time(nullptr) > *static_cast<std::time_t*>(deadline) ? 1 : 0;
}

}  // namespace

// Reads the source row by row and inserts the sound answers into a fresh target within one
// transaction, so a return before COMMIT leaves none of them committed. Unsound and repeated
// answers are counted in `skipped` and do not fail the copy. `target` is deleted first, so it must
// not be a file still wanted.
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
    // The handler runs about every 10,000 steps of SQLite's virtual machine and reads `deadline`
    // by pointer, so that variable must outlive the query.
    sqlite3_progress_handler(from.get(), 10000, stopAfterDeadline, &deadline);
    // What replaying an answer needs and where it was given, from a file that keeps them.
    const bool origins = check.version >= kSyncSince;
    // The column order fixes the indexes used in the loop: 0 to 12 in any format, 13 to 17 only
    // with origins. A format 4 file, for example, has `clean` but no `rating`, so its rating is
    // worked out by kLegacyRating. Ordering by id keeps the first of two answers with the same
    // origin.
    const std::string select =
        "SELECT at, word, book, action, quality, wrong_keys, hints, elapsed_ms, mode,"
        " interval_days, ease, " +
        std::string(check.version >= 2 ? "clean" : kLegacyClean) + ", " +
        std::string(check.version >= kRatingSince ? kRatingOf : kLegacyRating) +
        (origins ? ", device, seq, accuracy, slot, claim" : "") + " FROM answers ORDER BY id";
    Statement rows;
    if (rows.prepare(from.get(), select.c_str()) != SQLITE_OK) {
        why = sqlite3_errmsg(from.get());
        return false;
    }

    ::unlink(target.c_str());
    StudyHistory to(target);
    if (!to.available() || to.exec("BEGIN") != SQLITE_OK) {
        why = to.error();
        return false;
    }
    // `typed` is shared by all the readers of a row and stays false once one value is wrong, so
    // the row is judged once, after the last column. The size is checked before the text is copied
    // out.
    const auto text = [](sqlite3_stmt* r, int i, std::size_t maxBytes, bool& typed) {
        typed = typed && sqlite3_column_type(r, i) == SQLITE_TEXT &&
                static_cast<std::size_t>(sqlite3_column_bytes(r, i)) <= maxBytes;
        return typed ? columnText(r, i) : std::string();
    };
    const auto integer = [](sqlite3_stmt* r, int i, bool& typed) {
        // Without this check SQLite would convert silently: the text 'abc' would read as 0 and
        // pass for a real count.
        typed = typed && isInteger(r, i);
        return typed ? sqlite3_column_int64(r, i) : 0;
    };
    const auto real = [](sqlite3_stmt* r, int i, bool& typed) {
        const int type = sqlite3_column_type(r, i);
        typed = typed && (type == SQLITE_FLOAT || type == SQLITE_INTEGER);
        return typed ? sqlite3_column_double(r, i) : 0.0;
    };
    // A plain cast could wrap a bad value into a good one: 4294967297 wrong keys would become 1.
    // Clamped, it is 2147483647, over the limit in isSoundAnswer; negatives become -1 and are
    // refused there too.
    const auto narrow = [](std::int64_t v) {
        return static_cast<int>(std::clamp<std::int64_t>(v, -1, std::numeric_limits<int>::max()));
    };
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(rows.get())) == SQLITE_ROW) {
        sqlite3_stmt* r = rows.get();
        bool typed = true;
        Answer a;
        a.at = integer(r, 0, typed);
        a.word = text(r, 1, maxWordBytes, typed);
        a.book = text(r, 2, kMaxBookBytes, typed);
        a.action = text(r, 3, 8, typed);
        a.quality = narrow(integer(r, 4, typed));
        a.wrongKeys = narrow(integer(r, 5, typed));
        a.hints = narrow(integer(r, 6, typed));
        a.elapsedMs = integer(r, 7, typed);
        a.mode = text(r, 8, 32, typed);
        a.interval = narrow(integer(r, 9, typed));
        a.ease = real(r, 10, typed);
        a.clean = integer(r, 11, typed) != 0;
        a.rating = narrow(integer(r, 12, typed));
        if (origins) {
            // A row given here before origins were kept has none, and keeps none.
            if (sqlite3_column_type(r, 13) != SQLITE_NULL) {
                a.device = text(r, 13, kMaxDeviceBytes, typed);
                a.seq = integer(r, 14, typed);
            }
            a.accuracy = real(r, 15, typed);
            a.slot = narrow(integer(r, 16, typed));
            a.claim = text(r, 17, kMaxBookBytes, typed);
        }
        if (!typed || !isSoundAnswer(a, maxWordBytes)) {
            ++skipped;
            continue;
        }
        // Tested before the insert and only for sound answers, so exactly kMaxCopiedAnswers may
        // pass and the next one fails the whole copy rather than cutting it short.
        if (copied == kMaxCopiedAnswers) {
            why = "more than " + std::to_string(kMaxCopiedAnswers) + " answers";
            return false;
        }
        // One origin twice is one answer twice: the second is passed over.
        const int rc = to.insert(a);
        // The low byte is the primary code: a unique violation, 2067, gives 19, which is
        // SQLITE_CONSTRAINT.
        if ((rc & 0xFF) == SQLITE_CONSTRAINT) {
            ++skipped;
            continue;
        }
        if (rc != SQLITE_OK) {
            to.fail("cannot copy an answer");
            why = to.error();
            return false;
        }
        ++copied;
    }
    // The loop also ends on an error, so only SQLITE_DONE proves that the last row was reached.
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

}  // namespace quillmere
