#include <algorithm>
#include <cmath>

#include "app/commands.h"
#include "base/local_day.h"
#include "progress/settings_schema.h"

namespace quillmere {
namespace {

constexpr int kActivityDays = 12 * 7;
constexpr int kForecastDays = 14;
constexpr int kWrongWords = 20;
// The error book's list shows this many of its words, the most recent first; the rest are
// practised and exported all the same.
constexpr std::int64_t kErrorListRows = 1000;

// A hand-edited goal out of range is shown as the default rather than as nonsense.
std::int32_t goalOf(const Settings& settings) {
    return keepsRule(settingRule("dailyGoal"), settings) ? settings.dailyGoal
                                                         : Settings{}.dailyGoal;
}

// While the start upgrades the history, what only shows it says so rather than wait for it,
// and the page asks again.
void noteHistory(Json& answer, LearnerRecords& records, bool preparing) {
    answer["available"] = !preparing && records.historyAvailable();
    if (preparing) {
        answer["preparing"] = true;
    } else if (!records.historyAvailable()) {
        // Not "error": the page takes an answer with an error for a failed command.
        answer["historyError"] = records.historyError();
    }
}

}  // namespace

Json statsHistory(const CommandContext& ctx, const Args&) {
    WordService& s = ctx.service;
    const bool preparing = s.records().historyPreparing();
    const HistoryStats h =
        preparing ? noStats(kActivityDays) : s.records().historyStats(kActivityDays, kWrongWords);
    Json wrong = Json::array();
    for (const WrongWord& w : h.wrongWords) {
        const WordEntry* entry = s.library().listedEntry(w.word);
        wrong.push_back({{"word", w.word},
                         {"wrongKeys", w.wrongKeys},
                         {"answers", w.answers},
                         {"pos", entry ? entry->pos : ""},
                         {"meaning", entry ? entry->meaning : ""}});
    }
    const double accuracy =
        h.todayAnswers > 0 ? static_cast<double>(h.todayClean) / h.todayAnswers : 0.0;
    Json answer = {
        {"date", nimbra::LocalDate(s.records().now())},  // today's local date: the last of "days"
        {"goal", goalOf(s.records().settings())},
        {"today",
         {{"answers", h.todayAnswers},
          {"words", preparing ? 0 : s.records().wordsToday()},
          {"newWords", h.todayNewWords},
          {"minutes", static_cast<std::int64_t>(std::llround(h.todayMs / 60000.0))},
          {"accuracy", std::round(accuracy * 1000.0) / 1000.0}}},
        {"streak", h.streak},
        {"days", h.days},
        {"wrongWords", std::move(wrong)}};
    noteHistory(answer, s.records(), preparing);
    return answer;
}

Json statsSchedule(const CommandContext& ctx, const Args&) {
    WordService& s = ctx.service;
    const auto counts = s.session().countsByBook();
    Json books = Json::array();
    for (const BookInfo& book : s.session().books()) {
        if (book.id == kErrorBookId) continue;  // its words are counted in their own books
        const auto it = counts.find(book.id);
        books.push_back({{"id", book.id},
                         {"name", book.name},
                         {"mastered", it == counts.end() ? 0 : it->second.mastered},
                         {"total", book.total}});
    }
    return {{"due", s.records().dueForecast(kForecastDays)}, {"books", std::move(books)}};
}

Json errorsList(const CommandContext& ctx, const Args&) {
    WordService& s = ctx.service;
    const bool preparing = s.records().historyPreparing();
    // Only the rows shown are read: each costs a lookup of its summary.
    const std::vector<WeakWord> weak =
        preparing ? std::vector<WeakWord>() : s.records().weakList(kErrorListRows);
    Json words = Json::array();
    for (std::size_t i = 0; i < weak.size(); ++i) {
        const WordEntry* entry = s.library().listedEntry(weak[i].word);
        words.push_back({{"word", weak[i].word},
                         {"phonetic", entry ? entry->phonetic : ""},
                         {"pos", entry ? entry->pos : ""},
                         {"meaning", entry ? entry->meaning : ""},
                         {"wrongKeys", weak[i].wrongKeys},
                         {"lastAt", weak[i].lastAt}});
    }
    Json answer = {{"total", preparing ? 0 : s.records().weakCount()}};
    answer["words"] = std::move(words);  // a list in braces would be copied
    noteHistory(answer, s.records(), preparing);
    return answer;
}

namespace {

// A model's figures as the page shows them: four places are all a learner can compare.
double rounded(double v) {
    // For example 0.34567 becomes 3456.7, then 3457, then 0.3457.
    return std::round(v * 10000.0) / 10000.0;
}

Json foresightJson(const Foresight& f) {
    return {{"logLoss", rounded(f.logLoss)}, {"rmse", rounded(f.rmseBins)}, {"reviews", f.reviews}};
}

Json memoryJson(LearnerRecords& records) {
    // While the history is upgraded no report is asked for: the page asks again meanwhile.
    const bool preparing = records.historyPreparing();
    const LearnerRecords::MemoryStatus status =
        preparing ? LearnerRecords::MemoryStatus{} : records.memory();
    Json answer = {{"available", !preparing && records.historyAvailable()},
                   {"working", preparing || status.working},
                   {"scheduler", records.settings().scheduler},
                   {"needed", fsrs::kMinReviewsToFit}};
    if (preparing) answer["preparing"] = true;
    if (status.report) {
        const MemoryReport& r = *status.report;
        if (!r.error.empty()) answer["readError"] = r.error;
        answer["judged"] = r.judged;
        answer["model"] = foresightJson(r.evaluation.model);
        answer["ease"] = foresightJson(r.evaluation.ease);
        answer["retention30"] = std::round(r.retention30 * 1000.0) / 1000.0;
        answer["predicted30"] = std::round(r.predicted30 * 1000.0) / 1000.0;
        answer["reviews30"] = r.reviews30;
    }
    if (status.fit) {
        answer["fit"] = {{"at", status.fit->fittedAt},
                         {"reviews", status.fit->reviews},
                         {"used", status.fit->used},
                         {"logLoss", rounded(status.fit->logLoss)},
                         {"defaultLogLoss", rounded(status.fit->defaultLogLoss)}};
    }
    return answer;
}

}  // namespace

Json statsMemory(const CommandContext& ctx, const Args&) {
    return memoryJson(ctx.service.records());
}

Json memoryFit(const CommandContext& ctx, const Args&) {
    LearnerRecords& records = ctx.service.records();
    if (!records.historyAvailable()) throw nimbra::Refusal("学习记录暂不可用，无法按记录调整");
    records.fitModel();  // already under way: the page waits for that one
    return memoryJson(records);
}

}  // namespace quillmere
