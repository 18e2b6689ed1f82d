// The memory model's side of the history: every review, word by word, for its fit, and the
// last fit kept.
#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <unordered_map>

#include "base/sqlite_statement.h"
#include "history/history_schema.h"
#include "history/study_history.h"

namespace quillmere {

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
    const int rc =
        execute(db_.get(),
                "INSERT OR REPLACE INTO model_fit (id, fitted_at, reviews, parameters,"
                " log_loss, default_log_loss, used) VALUES (1, ?, ?, ?, ?, ?, ?)",
                fit.fittedAt, fit.reviews, parameters, fit.logLoss, fit.defaultLogLoss, fit.used);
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

}  // namespace quillmere
