#include "history/study_history.h"

#include "base/app_paths.h"
#include "base/boot_log.h"
#include "base/file_io.h"

namespace quillmere {
namespace {

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS answers ("
    " id INTEGER PRIMARY KEY,"
    " at INTEGER NOT NULL,"  // seconds since the epoch
    " word TEXT NOT NULL,"
    " book TEXT NOT NULL,"
    " action TEXT NOT NULL,"      // grade, known, skip
    " quality INTEGER NOT NULL,"  // 1..5 for a grade, 0 otherwise
    " wrong_keys INTEGER NOT NULL,"
    " hints INTEGER NOT NULL,"
    " elapsed_ms INTEGER NOT NULL,"
    " mode TEXT NOT NULL,"
    " interval_days INTEGER NOT NULL,"  // after the answer
    " ease REAL NOT NULL);"
    "CREATE INDEX IF NOT EXISTS answers_at ON answers(at);"
    "CREATE INDEX IF NOT EXISTS answers_word ON answers(word, at);";

constexpr const char* kInsert =
    "INSERT INTO answers (at, word, book, action, quality, wrong_keys, hints, elapsed_ms, mode,"
    " interval_days, ease) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

constexpr const char* kCountSince = "SELECT COUNT(*) FROM answers WHERE at >= ?";

// Clean: a known word, or a grade of quality 4 or 5 without a wrong key or a hint.
constexpr const char* kWeakWords =
    "WITH recent AS ("
    " SELECT word, at,"
    "  (action = 'known' OR (action = 'grade' AND quality >= 4 AND wrong_keys = 0 AND hints = 0))"
    "   AS clean,"
    "  ROW_NUMBER() OVER (PARTITION BY word ORDER BY at DESC, id DESC) AS n"
    " FROM answers)"
    " SELECT word FROM recent WHERE n <= 3 GROUP BY word"
    " HAVING SUM(NOT clean) > 0 AND SUM(CASE WHEN n <= 2 AND clean THEN 1 ELSE 0 END) < 2"
    " ORDER BY MAX(at) DESC, word";

}  // namespace

StudyHistory::StudyHistory(const std::filesystem::path& file) {
    if (open(file) != Opened::Damaged) return;
    // Not a database of ours (or a damaged one): kept aside, never deleted, and started anew.
    const std::string why = error_;
    std::filesystem::path aside;
    if (!nimbra::MoveAsideNumbered(file, ".damaged", &aside)) return;
    for (const char* suffix : {"-wal", "-shm"}) {
        std::filesystem::path extra(file.string() + suffix);
        std::error_code ec;
        if (std::filesystem::exists(extra, ec))
            std::filesystem::rename(extra, aside.string() + suffix, ec);
    }
    nimbra::WriteBootLog("history: " + why + "; kept aside as " + aside.filename().string());
    open(file);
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

namespace {

// Codes that say the file itself is wrong, not that it cannot be reached just now.
bool isDamage(int rc) {
    rc &= 0xFF;
    return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT;
}

}  // namespace

StudyHistory::Opened StudyHistory::open(const std::filesystem::path& file) {
    insert_.reset();
    countSince_.reset();
    weak_.reset();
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
    // Another copy writing at the same moment waits briefly rather than failing at once.
    sqlite3_busy_timeout(db_.get(), 200);
    // WAL: an answer is one short append. NORMAL: words.json carries the schedule durably; a
    // power cut may cost the history its last answers, never its consistency.
    for (const char* sql : {"PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", kSchema}) {
        const int code = exec(sql);
        if (code != SQLITE_OK) {
            db_.reset();
            return isDamage(code) ? Opened::Damaged : Opened::Unavailable;
        }
    }
    // The statements of every call, prepared once. The insert fails first on a table of
    // another shape: a file that is not ours.
    const struct {
        Statement* into;
        const char* sql;
    } statements[] = {{&insert_, kInsert}, {&countSince_, kCountSince}, {&weak_, kWeakWords}};
    for (const auto& [into, sql] : statements) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v3(db_.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &statement,
                               nullptr) != SQLITE_OK) {
            fail("an answers table of another shape");
            insert_.reset();
            countSince_.reset();
            db_.reset();
            return Opened::Damaged;
        }
        into->reset(statement);
    }
    error_.clear();
    return Opened::Ok;
}

bool StudyHistory::record(const Answer& a) {
    if (!db_) return false;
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
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    if (rc != SQLITE_DONE) {
        fail("cannot record an answer");
        return false;
    }
    error_.clear();
    return true;
}

std::int64_t StudyHistory::answersSince(std::int64_t dayStart) {
    if (!db_) return 0;
    sqlite3_stmt* s = countSince_.get();
    sqlite3_reset(s);
    sqlite3_bind_int64(s, 1, dayStart);
    std::int64_t count = 0;
    if (sqlite3_step(s) == SQLITE_ROW) count = sqlite3_column_int64(s, 0);
    sqlite3_reset(s);
    return count;
}

std::vector<std::string> StudyHistory::weakWords() {
    std::vector<std::string> words;
    if (!db_) return words;
    sqlite3_stmt* s = weak_.get();
    sqlite3_reset(s);
    while (sqlite3_step(s) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        words.emplace_back(text ? text : "");
    }
    sqlite3_reset(s);
    return words;
}

}  // namespace quillmere
