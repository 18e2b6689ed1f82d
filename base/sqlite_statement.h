// A prepared SQLite statement that binds its values in order, steps, and is reset when done:
// no call leaves one half-used, and a value is only ever bound, never pasted into SQL.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "base/handle.h"

namespace nimbra {

void finalizeStatement(sqlite3_stmt* s);
inline void closeSqlite(sqlite3* db) {
    sqlite3_close_v2(db);
}
// A connection, closed once (a handle comes back from an open even when it fails).
using SqliteDb = Handle<sqlite3*, closeSqlite, nullptr>;

std::string columnText(sqlite3_stmt* s, int column);
// The same text without a copy: valid until the statement steps again.
std::string_view columnView(sqlite3_stmt* s, int column);

class Statement {
  public:
    Statement() = default;
    // `persistent`: kept for the connection's life (a statement of every call).
    int prepare(sqlite3* db, const char* sql, bool persistent = false) {
        sqlite3_stmt* raw = nullptr;
        const int rc = sqlite3_prepare_v3(db, sql, -1, persistent ? SQLITE_PREPARE_PERSISTENT : 0,
                                          &raw, nullptr);
        s_.reset(rc == SQLITE_OK ? raw : nullptr);
        if (rc != SQLITE_OK) sqlite3_finalize(raw);
        return rc;
    }
    explicit operator bool() const { return static_cast<bool>(s_); }
    sqlite3_stmt* get() const { return s_.get(); }
    void close() { s_.reset(); }

    // Binds `values` to ?1, ?2, ..., calls `row` with the statement for each row, and resets
    // it; SQLITE_OK, or the code of the step that failed.
    template <typename Row, typename... Values>
    int each(Row&& row, const Values&... values) {
        sqlite3_stmt* s = s_.get();
        sqlite3_reset(s);
        int i = 0;
        (bind(s, ++i, values), ...);
        int rc = SQLITE_OK;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) row(s);
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }
    // The same for a statement that answers no rows.
    template <typename... Values>
    int run(const Values&... values) {
        return each([](sqlite3_stmt*) {}, values...);
    }
    // The first column of its one row, as a whole number (0 without a row).
    template <typename... Values>
    std::int64_t number(const Values&... values) {
        std::int64_t n = 0;
        each([&n](sqlite3_stmt* s) { n = sqlite3_column_int64(s, 0); }, values...);
        return n;
    }

  private:
    static void bind(sqlite3_stmt* s, int i, std::string_view v) {
        sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    }
    static void bind(sqlite3_stmt* s, int i, const std::string& v) {
        bind(s, i, std::string_view(v));
    }
    static void bind(sqlite3_stmt* s, int i, const char* v) { bind(s, i, std::string_view(v)); }
    static void bind(sqlite3_stmt* s, int i, double v) { sqlite3_bind_double(s, i, v); }
    static void bind(sqlite3_stmt* s, int i, bool v) { sqlite3_bind_int(s, i, v ? 1 : 0); }
    template <typename T>
    requires std::is_integral_v<T>
    static void bind(sqlite3_stmt* s, int i, T v) {
        sqlite3_bind_int64(s, i, static_cast<std::int64_t>(v));
    }

    Handle<sqlite3_stmt*, finalizeStatement, nullptr> s_;
};

// `sql` prepared for this once, run with `values` and `row` as Statement::each does.
template <typename Row, typename... Values>
int query(sqlite3* db, const char* sql, Row&& row, const Values&... values) {
    Statement s;
    if (const int rc = s.prepare(db, sql); rc != SQLITE_OK) return rc;
    return s.each(std::forward<Row>(row), values...);
}

// The same for a statement that answers no rows.
template <typename... Values>
int execute(sqlite3* db, const char* sql, const Values&... values) {
    return query(
        db, sql, [](sqlite3_stmt*) {}, values...);
}

}  // namespace nimbra
