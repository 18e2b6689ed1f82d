// The settings every SQLite connection of the program takes, to a file of its own or one from
// outside: nothing stored in a database may run code of its own (triggers, views, functions
// the schema names) or loosen these settings.
#pragma once

#include <sqlite3.h>

namespace nimbra {

inline void HardenSqlite(sqlite3* db) {
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
}

}  // namespace nimbra
