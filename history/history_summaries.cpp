/*
 * Keeps one running row per word and one per local day, so that totals need no walk over the
 * answers. A new answer is stored first; summarize() then reads the word's latest three back,
 * judges whether it is weak and adds to both rows. Taking an answer back uses the other
 * statements: deletion, subtraction from the day, then the word's row made anew.
 * summarizeAllAnswers() reaches the same figures in a single pass, so its rules must stay in step
 * with the SQL. The work belongs inside the caller's transaction, because an answer and its
 * summaries have to change together.
 */
#include "history/history_summaries.h"

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "base/local_day.h"
#include "base/sqlite_statement.h"
#include "history/study_history.h"

namespace quillmere {

const char* const kLastThree =
    "SELECT clean FROM answers WHERE word = ?1 ORDER BY at DESC, id DESC LIMIT 3";
// The counts are added up, but weak is replaced, being judged afresh each time. MIN and MAX allow
// for an answer that arrives late: a row spanning 100 to 200 keeps its span for an answer at 150
// and starts at 50 for one at 50.
const char* const kWordSummary =
    "INSERT INTO word_summary (word, first_at, last_at, weak, wrong_keys, wrong_answers)"
    " VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT (word) DO UPDATE SET"
    " first_at = MIN(first_at, excluded.first_at), last_at = MAX(last_at, excluded.last_at),"
    " weak = excluded.weak, wrong_keys = wrong_keys + excluded.wrong_keys,"
    " wrong_answers = wrong_answers + excluded.wrong_answers";
const char* const kDaySummary =
    "INSERT INTO day_summary (day, answers, clean, elapsed_ms) VALUES (?1, 1, ?2, ?3)"
    " ON CONFLICT (day) DO UPDATE SET answers = answers + 1, clean = clean + excluded.clean,"
    " elapsed_ms = elapsed_ms + excluded.elapsed_ms";

// Last means last written, by id, not latest by time. A null device counts as given here.
const char* const kLastOfWord =
    "SELECT id, at FROM answers WHERE word = ?1 AND (device IS NULL OR device = ?2)"
    " ORDER BY id DESC LIMIT 1";
const char* const kDeleteAnswer = "DELETE FROM answers WHERE id = ?1";
const char* const kDayWithout =
    "UPDATE day_summary SET answers = answers - 1, clean = clean - ?2,"
    " elapsed_ms = elapsed_ms - ?3 WHERE day = ?1";
const char* const kDropEmptyDay = "DELETE FROM day_summary WHERE day = ?1 AND answers <= 0";
const char* const kDropWordSummary = "DELETE FROM word_summary WHERE word = ?1";
// There is no conflict clause, so kDropWordSummary must run first. SUM over no matching row is
// null, hence the COALESCE, and GROUP BY yields no row at all for a word without answers.
const char* const kWordSummaryOfWord =
    "INSERT INTO word_summary (word, first_at, last_at, weak, wrong_keys, wrong_answers)"
    " SELECT word, MIN(at), MAX(at), ?2, COALESCE(SUM(CASE WHEN wrong_keys > 0 THEN"
    " wrong_keys END), 0), COUNT(CASE WHEN wrong_keys > 0 THEN 1 END) FROM answers"
    " WHERE word = ?1 GROUP BY word";

bool isWeak(const std::vector<bool>& lastThreeClean) {
    const bool anyUnclean =
        std::find(lastThreeClean.begin(), lastThreeClean.end(), false) != lastThreeClean.end();
    // Newest first, clean, clean, unclean is not weak, while clean, unclean, clean is. One unclean
    // answer alone is weak; an empty list is not.
    const bool lastTwoClean = lastThreeClean.size() >= 2 && lastThreeClean[0] && lastThreeClean[1];
    return anyUnclean && !lastTwoClean;
}

namespace {

// Looked up by the text SQLite hands over, without a string made for each answer.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
        return std::hash<std::string_view>{}(text);
    }
};

// A word's three latest answers by time (then by id), newest first.
struct LastThree {
    struct Entry {
        std::int64_t at = 0, id = 0;
        bool clean = false;
    };
    Entry entries[3];
    int size = 0;

    // Finds the place from the oldest end, shifts the older entries down and lets the fourth fall
    // out. With 50, 40, 30 held, 45 takes place 1: 40 moves to place 2, 30 is dropped and the size
    // stays 3. An answer older than all three held is ignored.
    void add(std::int64_t at, std::int64_t id, bool clean) {
        int place = size;
        while (place > 0 && (entries[place - 1].at < at ||
                             (entries[place - 1].at == at && entries[place - 1].id < id)))
            --place;
        if (place >= 3) return;
        for (int i = std::min(size, 2); i > place; --i) entries[i] = entries[i - 1];
        entries[place] = {at, id, clean};
        size = std::min(size + 1, 3);
    }
};

}  // namespace

int summarizeAllAnswers(sqlite3* db) {
    // One pass over the answers in the order they were written, not a query per summary: on a
    // heavy history the start that upgrades it waits for this, so nothing is allocated or
    // sorted for each answer.
    struct Word {
        std::int64_t first = 0, last = 0, wrongKeys = 0, wrongAnswers = 0;
        LastThree recent;
    };
    struct Day {
        std::int64_t answers = 0, clean = 0, ms = 0;
    };
    std::unordered_map<std::string, Word, TextHash, std::equal_to<>> words;
    std::map<std::int64_t, Day> days;
    std::int64_t from = 1, to = 0;  // the day of the previous answer
    Day* day = nullptr;
    int rc =
        query(db, "SELECT id, at, word, clean, elapsed_ms, wrong_keys FROM answers ORDER BY id",
              [&](sqlite3_stmt* r) {
                  const std::int64_t id = sqlite3_column_int64(r, 0);
                  const std::int64_t at = sqlite3_column_int64(r, 1);
                  const bool clean = sqlite3_column_int(r, 3) != 0;
                  const std::int64_t wrong = sqlite3_column_int64(r, 5);
                  const std::string_view spelling = nimbra::columnView(r, 2);
                  auto found = words.find(spelling);
                  if (found == words.end())
                      found = words.emplace(std::string(spelling), Word()).first;
                  Word& w = found->second;
                  // A size of 0 marks the word's first answer, so these two lines must come before
                  // recent.add().
                  if (w.recent.size == 0 || at < w.first) w.first = at;
                  if (w.recent.size == 0 || at >= w.last) w.last = at;
                  if (wrong > 0) {
                      w.wrongKeys += wrong;
                      ++w.wrongAnswers;
                  }
                  w.recent.add(at, id, clean);
                  // Midnights are worked out only when an answer falls outside from (included) to
                  // to (excluded). The pointer stays valid as days are added, because a std::map
                  // does not move its values.
                  if (!day || at < from || at >= to) {
                      from = nimbra::LocalMidnight(at);
                      to = nimbra::LocalMidnight(at, 1);
                      day = &days[from];
                  }
                  day->answers += 1;
                  day->clean += clean ? 1 : 0;
                  day->ms += sqlite3_column_int64(r, 4);
              });
    Statement word, put;
    if (rc == SQLITE_OK)
        rc = word.prepare(db,
                          "INSERT INTO word_summary (word, first_at, last_at, weak, wrong_keys,"
                          " wrong_answers) VALUES (?, ?, ?, ?, ?, ?)");
    // These are plain inserts, so both summary tables must be empty beforehand. The first failure
    // ends the loop and is returned, leaving the rows already written for the caller to roll back.
    for (const auto& [spelling, w] : words) {
        if (rc != SQLITE_OK) break;
        std::vector<bool> lastThree;
        for (int i = 0; i < w.recent.size; ++i) lastThree.push_back(w.recent.entries[i].clean);
        rc = word.run(spelling, w.first, w.last, isWeak(lastThree), w.wrongKeys, w.wrongAnswers);
    }
    if (rc == SQLITE_OK)
        rc = put.prepare(
            db, "INSERT INTO day_summary (day, answers, clean, elapsed_ms) VALUES (?, ?, ?, ?)");
    for (const auto& [day, d] : days) {
        if (rc != SQLITE_OK) break;
        rc = put.run(day, d.answers, d.clean, d.ms);
    }
    return rc;
}

// Appends without clearing, so the vector must come in empty; the order is newest first, as
// isWeak() expects.
int StudyHistory::lastThreeOf(const std::string& word, std::vector<bool>& clean) {
    return lastThree_.each([&](sqlite3_stmt* s) { clean.push_back(sqlite3_column_int(s, 0) != 0); },
                           word);
}

// The answer's row must already be in the table, since the last three are read from there. Three
// wrong keys add 3 keys and 1 wrong answer; zero or a negative count adds nothing to either.
int StudyHistory::summarize(const Answer& a) {
    std::vector<bool> lastThree;
    int rc = lastThreeOf(a.word, lastThree);
    if (rc == SQLITE_OK) {
        const int wrong = a.wrongKeys > 0 ? a.wrongKeys : 0;
        rc = wordSummary_.run(a.word, a.at, a.at, isWeak(lastThree), wrong, wrong > 0);
    }
    if (rc == SQLITE_OK) rc = daySummary_.run(nimbra::LocalMidnight(a.at), a.clean, a.elapsedMs);
    return rc;
}

}  // namespace quillmere
