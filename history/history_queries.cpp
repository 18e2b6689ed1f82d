// What the history answers: today's words, the error book, the statistics. Each reads the
// summaries or an index, never the whole history.
#include <algorithm>
#include <limits>
#include <string>

#include "base/local_day.h"
#include "base/sqlite_statement.h"
#include "history/history_schema.h"
#include "history/study_history.h"

namespace quillmere {
namespace {

// Words, not answers: a word answered three times today is one of today's words.
constexpr const char* kCountSince = "SELECT COUNT(DISTINCT word) FROM answers WHERE at >= ?1";
constexpr const char* kWeakWords =
    "SELECT word, last_at, wrong_keys FROM word_summary WHERE weak ORDER BY last_at DESC, word"
    " LIMIT ?1";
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

}  // namespace

bool StudyHistory::prepareQueries() {
    sqlite3* db = db_.get();
    for (const auto& [into, sql] : {std::pair{&countSince_, kCountSince},
                                    {&weak_, kWeakWords},
                                    {&weakCount_, kWeakCount},
                                    {&today_, kToday},
                                    {&todayNew_, kTodayNew},
                                    {&countBetween_, kCountBetween},
                                    {&anyBetween_, kAnyBetween},
                                    {&wrongWords_, kWrongWords}}) {
        if (into->prepare(db, sql, true) != SQLITE_OK) return false;
    }
    return true;
}

std::int64_t StudyHistory::wordsSince(std::int64_t dayStart) {
    return db_ ? countSince_.number(dayStart) : 0;
}

std::vector<std::string> StudyHistory::wordListSince(std::int64_t dayStart) {
    std::vector<std::string> words;
    if (!db_) return words;
    query(
        db_.get(), "SELECT word FROM answers WHERE at >= ?1 GROUP BY word ORDER BY MIN(at), word",
        [&](sqlite3_stmt* s) { words.push_back(columnText(s, 0)); }, dayStart);
    return words;
}

std::int64_t StudyHistory::newWordsSince(std::int64_t dayStart) {
    return db_ ? todayNew_.number(dayStart) : 0;
}

std::vector<std::string> StudyHistory::weakWords() {
    std::vector<std::string> words;
    for (WeakWord& w : weakList()) words.push_back(std::move(w.word));
    return words;
}

std::vector<WeakWord> StudyHistory::weakList(std::int64_t most) {
    std::vector<WeakWord> words;
    if (!db_) return words;
    weak_.each(
        [&](sqlite3_stmt* s) {
            words.push_back(
                {columnText(s, 0), sqlite3_column_int64(s, 1), sqlite3_column_int64(s, 2)});
        },
        most);
    return words;
}

std::int64_t StudyHistory::weakCount() {
    return db_ ? weakCount_.number() : 0;
}

std::unordered_map<std::string, std::int64_t> StudyHistory::lastMisses(
    const std::vector<std::string>& words) {
    std::unordered_map<std::string, std::int64_t> out;
    if (!db_) return out;
    // By the word's own index, newest first: one row read per word.
    const std::string sql = std::string("SELECT at FROM answers WHERE word = ?1 AND") +
                            " (wrong_keys > 0 OR " + kRatingOf + " = 1)" +
                            " ORDER BY at DESC LIMIT 1";
    Statement lastMiss;
    if (lastMiss.prepare(db_.get(), sql.c_str()) != SQLITE_OK) return out;
    for (const std::string& word : words) {
        lastMiss.each([&](sqlite3_stmt* s) { out[word] = sqlite3_column_int64(s, 0); }, word);
    }
    return out;
}

HistoryStats noStats(int dayCount) {
    HistoryStats out;
    out.days.assign(static_cast<std::size_t>(std::max(dayCount, 0)), 0);
    return out;
}

HistoryStats StudyHistory::stats(std::int64_t now, int dayCount, int wrongWords) {
    HistoryStats out = noStats(dayCount);
    if (!db_) return out;
    const std::int64_t todayStart = nimbra::LocalMidnight(now);
    today_.each(
        [&](sqlite3_stmt* s) {
            out.todayAnswers = sqlite3_column_int64(s, 0);
            out.todayMs = sqlite3_column_int64(s, 1);
            out.todayClean = sqlite3_column_int64(s, 2);
        },
        todayStart);
    out.todayNewWords = todayNew_.number(todayStart);

    // Today's day ends at the next midnight; an answer stamped later (a clock put back) counts
    // today rather than nowhere.
    for (int ago = 0; ago < dayCount; ++ago) {
        const std::int64_t end = ago == 0 ? std::numeric_limits<std::int64_t>::max()
                                          : nimbra::LocalMidnight(now, 1 - ago);
        out.days[out.days.size() - 1 - static_cast<std::size_t>(ago)] =
            countBetween_.number(nimbra::LocalMidnight(now, -ago), end);
    }

    // Back from today, or from yesterday while today has no answer yet, to the first day
    // without one.
    const auto studied = [&](int ago) {
        return anyBetween_.number(nimbra::LocalMidnight(now, -ago),
                                  nimbra::LocalMidnight(now, 1 - ago)) != 0;
    };
    for (int ago = studied(0) ? 0 : 1; studied(ago); ++ago) ++out.streak;

    out.wrongWords = mostWrongKeys(wrongWords);
    return out;
}

std::vector<WrongWord> StudyHistory::mostWrongKeys(int limit) {
    std::vector<WrongWord> words;
    if (!db_) return words;
    wrongWords_.each(
        [&](sqlite3_stmt* s) {
            words.push_back(
                {columnText(s, 0), sqlite3_column_int64(s, 1), sqlite3_column_int64(s, 2)});
        },
        limit);
    return words;
}

}  // namespace quillmere
