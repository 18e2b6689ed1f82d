// The history file's format, declared once: its tables, what tells a file of ours from any
// other, and one upgrade step per format, run in order from nothing, so that a new file and
// an upgraded one are made by the same steps.
#pragma once

#include <sqlite3.h>

#include <string>

#include "base/sqlite_hardening.h"

namespace quillmere {

// 0: the first, unversioned; 1: the same table, versioned, with its indexes; 2: each answer
// says whether it was clean; 3: summaries by word and by day, kept with each answer; 4: the
// memory model's parameters fitted to these answers; 5: each answer's rating, and recalls
// told from copies; 6: each answer's origin and what replaying it needs, for sync.
inline constexpr int kHistoryVersion = 6;

// Before format 2 an answer's cleanness was not stored: it is judged by the rule of then.
extern const char* const kLegacyClean;
// Before format 5 an answer's rating was not stored (it is -1): the rule of then.
inline constexpr int kRatingSince = 5;
// Each answer's origin, and the takebacks and setting changes sync reads.
inline constexpr int kSyncSince = 6;
extern const char* const kLegacyRating;
// An answer's rating as every query of a current file reads it.
extern const char* const kRatingOf;

// Codes that say the file itself is wrong, not that it cannot be reached just now.
bool isDamage(int rc);
// Another process holds the database: it will be free again.
bool isBusy(int rc);
// Every connection, to our file or one from outside.
inline void harden(sqlite3* db) {
    nimbra::HardenSqlite(db);
}

struct SchemaCheck {
    enum Kind { Empty, Ours, Newer, Foreign, Unreadable } kind = Unreadable;
    int version = 0;
    int rc = SQLITE_OK;  // for Unreadable
    std::string why;
};

// What the file holds, read without changing it.
SchemaCheck inspect(sqlite3* db);

// True when upgrading the file makes its summaries from every answer: the one step whose time
// grows with the history.
bool upgradeReadsEveryAnswer(const SchemaCheck& check);

// Brings an empty file or one of ours of an older format to kHistoryVersion inside the open
// transaction, each format's step in turn: SQLITE_OK, or the failing step's code with `why`.
int upgrade(sqlite3* db, const SchemaCheck& check, std::string& why);

}  // namespace quillmere
