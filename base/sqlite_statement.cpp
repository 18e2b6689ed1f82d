/*
 * Reads a text column either as an owned copy ending at the first NUL byte or as a view into
 * SQLite's buffer, with SQL NULL giving empty text in both.
 */
#include "base/sqlite_statement.h"

namespace nimbra {

void finalizeStatement(sqlite3_stmt* s) {
    sqlite3_finalize(s);
}

std::string columnText(sqlite3_stmt* s, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
    return text ? text : "";
}

std::string_view columnView(sqlite3_stmt* s, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
    if (!text) return {};
    // Asked after the text call, which may convert the value and so change its byte count.
    return {text, static_cast<std::size_t>(sqlite3_column_bytes(s, column))};
}

}  // namespace nimbra
