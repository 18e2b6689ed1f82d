// The history's side of sync: this installation's answers and takebacks not yet sent, another
// computer's merged in once each, a word's answers for a replay, each setting's last change.
#include <set>
#include <string>

#include "base/sqlite_statement.h"
#include "history/history_schema.h"
#include "history/history_summaries.h"
#include "history/study_history.h"

namespace quillmere {
namespace {

// Every column readAnswer takes, in its order, the rating as the schedule took it (the rule
// of then for a row from before ratings).
const std::string& answerColumns() {
    // Built at the first call and kept. The text ends at the table's name, so each caller appends
    // its own WHERE, ORDER BY and LIMIT. readAnswer() takes columns by position, from 0 for id to
    // 18 for claim, so a change here needs the same change there.
    static const std::string columns =
        std::string(
            "SELECT id, at, word, book, action, quality, wrong_keys, hints, elapsed_ms,"
            " mode, interval_days, ease, clean, ") +
        kRatingOf + ", device, seq, accuracy, slot, claim FROM answers";
    return columns;
}

// A row read with the columns of answerColumns().
Answer readAnswer(sqlite3_stmt* s, const std::string& own) {
    Answer a;
    const std::int64_t id = sqlite3_column_int64(s, 0);
    a.at = sqlite3_column_int64(s, 1);
    a.word = columnText(s, 2);
    a.book = columnText(s, 3);
    a.action = columnText(s, 4);
    a.quality = sqlite3_column_int(s, 5);
    a.wrongKeys = sqlite3_column_int(s, 6);
    a.hints = sqlite3_column_int(s, 7);
    a.elapsedMs = sqlite3_column_int64(s, 8);
    a.mode = columnText(s, 9);
    a.interval = sqlite3_column_int(s, 10);
    a.ease = sqlite3_column_double(s, 11);
    a.clean = sqlite3_column_int(s, 12) != 0;
    a.rating = sqlite3_column_int(s, 13);
    const bool given = sqlite3_column_type(s, 14) != SQLITE_NULL;
    // A row from before origins were kept was given here, and is counted by its row id.
    a.device = given ? columnText(s, 14) : own;
    // Row 41 from before origins becomes number -41, apart from the counted numbers above zero.
    // takeBack() and the sorting below derive the same value with COALESCE(seq, -id), so the three
    // must agree for an answer to keep one identity.
    a.seq = given ? sqlite3_column_int64(s, 15) : -id;
    a.accuracy = sqlite3_column_double(s, 16);
    a.slot = sqlite3_column_int(s, 17);
    a.claim = columnText(s, 18);
    return a;
}

}  // namespace

// record() stamps new answers with this device and the next number. With a floor of 10 and a
// highest stored number of 14 the next is 15; with a highest of 6 it is 11. Answers taken back are
// gone from the table and from MAX, so only the floor can keep their numbers from being given
// again.
void StudyHistory::own(const std::string& device, std::int64_t seqFloor) {
    device_ = device;
    nextSeq_ = seqFloor + 1;
    if (!db_) return;
    // MAX over no rows gives one null row, which reads as 0 and leaves the floor in charge.
    const std::int64_t last = [&] {
        std::int64_t n = 0;
        query(
            db_.get(), "SELECT MAX(seq) FROM answers WHERE device = ?1",
            [&](sqlite3_stmt* s) { n = sqlite3_column_int64(s, 0); }, device);
        return n;
    }();
    if (last >= nextSeq_) nextSeq_ = last + 1;
}

// Two cursors move separately: lastLegacyId for rows without an origin, and the seq of the
// returned answers for the others. A null device never equals ?1, so no row comes out of both
// queries. With a limit of 100 and 30 old rows found, the second query may return 70.
std::vector<Answer> StudyHistory::ownAnswersAfter(std::int64_t seq, std::int64_t legacyId,
                                                  std::size_t limit, std::int64_t& lastLegacyId) {
    std::vector<Answer> out;
    lastLegacyId = legacyId;
    if (!db_ || device_.empty()) return out;
    const std::string& columns = answerColumns();
    const auto limitLeft = [&] { return static_cast<std::int64_t>(limit - out.size()); };
    // Rows from before origins by their row id (a range of it), then this installation's by
    // their count (its index): neither walks the whole history.
    const std::string legacy = columns + " WHERE id > ?1 AND device IS NULL ORDER BY id LIMIT ?2";
    query(
        db_.get(), legacy.c_str(),
        [&](sqlite3_stmt* s) {
            out.push_back(readAnswer(s, device_));
            lastLegacyId = sqlite3_column_int64(s, 0);
        },
        legacyId, limitLeft());
    if (out.size() >= limit) return out;
    const std::string own = columns + " WHERE device = ?1 AND seq > ?2 ORDER BY seq LIMIT ?3";
    query(
        db_.get(), own.c_str(), [&](sqlite3_stmt* s) { out.push_back(readAnswer(s, device_)); },
        device_, seq, limitLeft());
    return out;
}

// The cursor is the takeback's own row id, and last stays at after when nothing new is found.
// Takebacks merged from other computers share the table, so the device filter keeps them from
// being sent on.
std::vector<Takeback> StudyHistory::ownTakebacksAfter(std::int64_t after, std::int64_t& last) {
    std::vector<Takeback> out;
    last = after;
    if (!db_) return out;
    query(
        db_.get(),
        "SELECT id, device, seq FROM takebacks WHERE id > ?1 AND device = ?2 ORDER BY id",
        [&](sqlite3_stmt* s) {
            last = sqlite3_column_int64(s, 0);
            out.push_back({columnText(s, 1), sqlite3_column_int64(s, 2)});
        },
        after, device_);
    return out;
}

// Answers go in before takebacks, so an answer and its takeback in one batch cancel out, though
// both are counted. Everything happens in one transaction, and merged is touched only after the
// commit. With summarize false, the new rows are missing from the summaries until resummarize() is
// run.
bool StudyHistory::merge(const std::vector<Answer>& answers, const std::vector<Takeback>& takebacks,
                         Merged& merged, bool summarize) {
    if (!db_) return false;
    if (exec("BEGIN IMMEDIATE") != SQLITE_OK) {
        fail("cannot merge another computer's answers");
        return false;
    }
    sqlite3* db = db_.get();
    Statement takenBack, tombstone, find;
    int rc = takenBack.prepare(db, "SELECT COUNT(*) FROM takebacks WHERE device = ?1 AND seq = ?2");
    // Most computers never take an answer back: then no answer is looked up for it.
    bool anyTakeback = false;
    if (rc == SQLITE_OK)
        rc = query(db, "SELECT 1 FROM takebacks LIMIT 1",
                   [&](sqlite3_stmt*) { anyTakeback = true; });
    if (rc == SQLITE_OK)
        rc = tombstone.prepare(db, "INSERT OR IGNORE INTO takebacks (device, seq) VALUES (?1, ?2)");
    if (rc == SQLITE_OK)
        rc = find.prepare(db, "SELECT id FROM answers WHERE device = ?1 AND seq = ?2");
    std::set<std::string> words;
    Merged counts;
    for (const Answer& a : answers) {
        if (rc != SQLITE_OK) break;
        // Its own answers come back to no installation: they are here already.
        if (a.device.empty() || a.device == device_) continue;
        if (anyTakeback && takenBack.number(a.device, a.seq) > 0) continue;
        // The origin is unique: an answer here already is refused by its index.
        rc = insertRow(a);
        // The low byte holds the primary code even when extended codes are on: 2067, a unique
        // violation, gives 19, SQLITE_CONSTRAINT. Such a failure undoes only its own statement, so
        // the transaction can go on.
        if ((rc & 0xFF) == SQLITE_CONSTRAINT) {
            rc = SQLITE_OK;
            continue;
        }
        if (rc == SQLITE_OK && summarize) rc = this->summarize(a);
        ++counts.added;
        words.insert(a.word);
    }
    for (const Takeback& t : takebacks) {
        if (rc != SQLITE_OK) break;
        if (t.device.empty() || t.device == device_) continue;
        const std::int64_t id = find.number(t.device, t.seq);
        // Stored even when the answer is not here: should it arrive in a later merge, the check in
        // the loop above turns it away.
        rc = tombstone.run(t.device, t.seq);
        if (rc != SQLITE_OK || id == 0) continue;
        std::string word;
        // The word is read before removeRow() deletes the only row that names it.
        rc = query(
            db, "SELECT word FROM answers WHERE id = ?1",
            [&](sqlite3_stmt* s) { word = columnText(s, 0); }, id);
        if (rc == SQLITE_OK) rc = removeRow(id);
        ++counts.takenBack;
        words.insert(word);
    }
    if (rc == SQLITE_OK) rc = exec("COMMIT");
    if (rc != SQLITE_OK) {
        // fail() takes its text from the connection's latest error, so it must come before
        // ROLLBACK.
        fail("cannot merge another computer's answers");
        exec("ROLLBACK");
        return false;
    }
    merged.added += counts.added;
    merged.takenBack += counts.takenBack;
    // The set makes words unique within one call; merges that share the same merged can still
    // repeat a word.
    merged.words.insert(merged.words.end(), words.begin(), words.end());
    return true;
}

// A negative cache_size is in KiB, so 64 MiB becomes -65536. It holds for this connection only and
// is lost when the file is reopened.
void StudyHistory::widenCache(int mib) {
    if (!db_) return;
    const std::string sql = "PRAGMA cache_size = -" + std::to_string(mib * 1024);
    exec(sql.c_str());
}

// Replaces the 20 ms that open() sets; a later open() puts that back.
void StudyHistory::waitForLocks(int ms) {
    if (db_) sqlite3_busy_timeout(db_.get(), ms);
}

// The old rows must go first, since summarizeAllAnswers() only inserts. In one transaction, a
// failure brings the old summaries back.
bool StudyHistory::resummarize() {
    if (!db_) return false;
    int rc = exec("BEGIN IMMEDIATE");
    if (rc == SQLITE_OK) rc = exec("DELETE FROM word_summary; DELETE FROM day_summary;");
    if (rc == SQLITE_OK) rc = summarizeAllAnswers(db_.get());
    if (rc == SQLITE_OK) rc = exec("COMMIT");
    if (rc != SQLITE_OK) {
        fail("cannot summarize the answers");
        exec("ROLLBACK");
        return false;
    }
    return true;
}

// Answers of the same time are ordered by origin, not by row id, which differs between computers.
// A row without an origin sorts under this device, as it does where it was merged, so a replay
// takes the same order on both.
std::vector<Answer> StudyHistory::answersOf(const std::string& word) {
    std::vector<Answer> out;
    if (!db_) return out;
    const std::string sql = answerColumns() +
                            " WHERE word = ?1"
                            " ORDER BY at, COALESCE(device, ?2), COALESCE(seq, -id)";
    query(
        db_.get(), sql.c_str(), [&](sqlite3_stmt* s) { out.push_back(readAnswer(s, device_)); },
        word, device_);
    return out;
}

// Reads the whole history once but holds one word's answers at a time. Words without answers are
// not reported. The vector is reused, so each must copy what it wants to keep, and it is called
// while the walk is still open, except for the last word.
void StudyHistory::eachWordsAnswers(
    const std::set<std::string>& words,
    const std::function<void(const std::string&, const std::vector<Answer>&)>& each) {
    if (!db_ || words.empty()) return;
    // Walked in the word index's order: each word's answers come together, in time order.
    const std::string sql =
        answerColumns() + " ORDER BY word, at, COALESCE(device, ?1), COALESCE(seq, -id)";
    std::string word;
    std::vector<Answer> answers;
    const auto flush = [&] {
        if (!answers.empty() && words.count(word)) each(word, answers);
        answers.clear();
    };
    query(
        db_.get(), sql.c_str(),
        [&](sqlite3_stmt* s) {
            Answer a = readAnswer(s, device_);
            if (a.word != word) {
                flush();
                word = a.word;
            }
            if (words.count(word)) answers.push_back(std::move(a));
        },
        device_);
    // The last word has no following row to trigger its flush.
    flush();
}

std::vector<SettingChange> StudyHistory::settingChanges() {
    std::vector<SettingChange> out;
    if (!db_) return out;
    query(db_.get(), "SELECT key, value, at, device FROM setting_changes ORDER BY key",
          [&](sqlite3_stmt* s) {
              out.push_back({columnText(s, 0), columnText(s, 1), sqlite3_column_int64(s, 2),
                             columnText(s, 3)});
          });
    return out;
}

// The time is not compared with that of a stored change, so the caller must decide beforehand that
// this one is to be kept.
bool StudyHistory::noteSettingChange(const SettingChange& c) {
    if (!db_) return false;
    const int rc = execute(db_.get(),
                           "INSERT OR REPLACE INTO setting_changes (key, value, at, device)"
                           " VALUES (?1, ?2, ?3, ?4)",
                           c.key, c.value, c.at, c.device);
    if (rc != SQLITE_OK) fail("cannot note a setting's change");
    return rc == SQLITE_OK;
}

}  // namespace quillmere
