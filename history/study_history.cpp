// The history's life: opening (and upgrading) its file, writing each answer with its summaries,
// and taking the last one back. Its queries, the model's side and what comes from outside are
// in rooms of their own (history_queries, history_model, history_import).
#include "history/study_history.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "base/app_paths.h"
#include "base/boot_log.h"
#include "base/file_io.h"
#include "base/local_day.h"
#include "history/history_schema.h"
#include "history/history_summaries.h"

namespace quillmere {
namespace {

// Values are bound, never pasted into the statement: a word is only ever data.
constexpr const char* kInsert =
    "INSERT INTO answers (at, word, book, action, quality, wrong_keys, hints, elapsed_ms, mode,"
    " interval_days, ease, clean, rating, device, seq, accuracy, slot, claim) VALUES (?, ?, ?, ?,"
    " ?, ?, ?, ?, ?, ?, ?, ?, ?, NULLIF(?, ''), NULLIF(?, 0), ?, ?, ?)";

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

bool StudyHistory::upgradeIsLong(const std::filesystem::path& file) {
    sqlite3* raw = nullptr;
    // Never created here: a missing file is a new history, made at once.
    const int rc =
        sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
    const Db db(raw);
    if (rc != SQLITE_OK) return false;
    harden(db.get());
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);  // see open()
    sqlite3_busy_timeout(db.get(), 20);
    return upgradeReadsEveryAnswer(inspect(db.get()));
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
        s->close();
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
        code = exec("BEGIN IMMEDIATE");
        std::string why;
        if (code == SQLITE_OK && (code = upgrade(db_.get(), check, why)) != SQLITE_OK) error_ = why;
        if (code == SQLITE_OK) code = exec("COMMIT");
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
    if (!prepareWriter() || !prepareQueries()) {
        fail("an answers table of another shape");
        closeStatements();
        db_.reset();
        return Opened::Damaged;
    }
    error_.clear();
    return Opened::Ok;
}

bool StudyHistory::record(const Answer& a) {
    if (!db_ && !retryOpen_) return false;
    pending_.push_back(a);
    if (pending_.back().device.empty() && !device_.empty()) {
        pending_.back().device = device_;
        pending_.back().seq = nextSeq_++;
    }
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
        if (const int rc = insert(a); rc != SQLITE_OK)
            return waitOrFail(rc, "cannot record an answer");
    }
    if (const int rc = exec("COMMIT"); rc != SQLITE_OK)
        return waitOrFail(rc, "cannot record an answer");
    pending_.clear();
    error_.clear();
    return true;
}

bool StudyHistory::prepareWriter() {
    sqlite3* db = db_.get();
    return insert_.prepare(db, kInsert, true) == SQLITE_OK &&
           lastThree_.prepare(db, kLastThree, true) == SQLITE_OK &&
           wordSummary_.prepare(db, kWordSummary, true) == SQLITE_OK &&
           daySummary_.prepare(db, kDaySummary, true) == SQLITE_OK;
}

int StudyHistory::insertRow(const Answer& a) {
    return insert_.run(a.at, a.word, a.book, a.action, a.quality, a.wrongKeys, a.hints, a.elapsedMs,
                       a.mode, a.interval, a.ease, a.clean, a.rating, a.device,
                       a.device.empty() ? 0 : a.seq, a.accuracy, a.slot, a.claim);
}

int StudyHistory::insert(const Answer& a) {
    const int rc = insertRow(a);
    return rc == SQLITE_OK ? summarize(a) : rc;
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
    // Each statement prepared here: an undo is rare, nothing is kept for it.
    sqlite3* db = db_.get();
    std::int64_t id = 0, foundAt = 0;
    int rc = query(
        db, kLastOfWord,
        [&](sqlite3_stmt* s) {
            id = sqlite3_column_int64(s, 0);
            foundAt = sqlite3_column_int64(s, 1);
        },
        word, device_);
    if (rc != SQLITE_OK || id == 0 || foundAt != at) {
        exec("ROLLBACK");
        if (rc != SQLITE_OK) fail("cannot take an answer back");
        return false;
    }
    // Kept, so that a computer that has it already takes it back too, and none brings it back.
    if (!device_.empty()) {
        rc = execute(db,
                     "INSERT OR IGNORE INTO takebacks (device, seq) SELECT COALESCE(device, ?2),"
                     " COALESCE(seq, -id) FROM answers WHERE id = ?1",
                     id, device_);
    }
    if (rc == SQLITE_OK) rc = removeRow(id);
    if (rc == SQLITE_OK) rc = exec("COMMIT");
    if (rc != SQLITE_OK) {
        fail("cannot take an answer back");
        exec("ROLLBACK");
        return false;
    }
    return true;
}

int StudyHistory::removeRow(std::int64_t id) {
    sqlite3* db = db_.get();
    std::string word;
    std::int64_t at = 0, elapsedMs = 0;
    bool clean = false, found = false;
    int rc = query(
        db, "SELECT word, at, clean, elapsed_ms FROM answers WHERE id = ?1",
        [&](sqlite3_stmt* s) {
            word = columnText(s, 0);
            at = sqlite3_column_int64(s, 1);
            clean = sqlite3_column_int(s, 2) != 0;
            elapsedMs = sqlite3_column_int64(s, 3);
            found = true;
        },
        id);
    if (rc != SQLITE_OK || !found) return rc;
    const std::int64_t day = nimbra::LocalMidnight(at);
    rc = execute(db, kDeleteAnswer, id);
    if (rc == SQLITE_OK) rc = execute(db, kDayWithout, day, clean, elapsedMs);
    if (rc == SQLITE_OK) rc = execute(db, kDropEmptyDay, day);
    if (rc == SQLITE_OK) rc = execute(db, kDropWordSummary, word);
    std::vector<bool> lastThree;
    if (rc == SQLITE_OK) rc = lastThreeOf(word, lastThree);
    if (rc == SQLITE_OK) rc = execute(db, kWordSummaryOfWord, word, isWeak(lastThree));
    return rc;
}

}  // namespace quillmere
