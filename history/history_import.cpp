// The history and the world outside it: a snapshot for a backup, a history from a backup
// checked and its sound answers copied into a file of ours. A database from outside is read
// only, with every hardening on.
#include <unistd.h>

#include <cmath>
#include <ctime>
#include <limits>
#include <string>

#include "base/sqlite_statement.h"
#include "base/utf8.h"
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
        if (to.insert(a) != SQLITE_OK) {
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

}  // namespace quillmere
