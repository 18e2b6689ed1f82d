// Computers that sync: each a program of its own over its own data folder, answering the words
// of one shared book, and syncing to one place.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>

#include "command_harness.h"
#include "history/study_history.h"
#include "sync/journal.h"
#include "sync_answers.h"

namespace testing_support {

inline const char* const kSyncWords[] = {
    "able", "acid", "aged", "also", "area", "army", "away", "baby", "back", "ball", "band", "bank",
    "base", "bath", "bear", "beat", "been", "beer", "bell", "belt", "best", "bill", "bird", "blow",
    "blue", "boat", "body", "bomb", "bond", "bone", "book", "boom", "born", "boss", "both", "bowl",
    "bulk", "burn", "bush", "busy", "call", "calm", "came", "camp", "card", "care", "case", "cash",
    "cast", "cell", "chat", "chip", "city", "club", "coal", "coat", "code", "cold", "come", "cook",
    "cool", "cope", "copy", "core", "cost", "crew", "crop", "dark", "data", "date", "dawn", "days",
    "dead", "deal", "dean", "dear", "debt", "deep", "deny", "desk"};

inline void WriteSyncBook(const std::filesystem::path& folder) {
    std::string list = "# Eighty\n";
    for (const char* w : kSyncWords) list += std::string(w) + "\tn.词\n";
    WriteFile(folder / "eighty.txt", list);
}

// Another computer's first journal: `count` recalls over `words` words ("w0", "w1" ...), a
// second apart.
inline quillmere::Journal StrangerJournal(const std::string& device, int count, int words) {
    quillmere::Journal j;
    j.device = device;
    j.name = "家里";
    j.number = 1;
    for (int i = 0; i < count; ++i) {
        j.answers.push_back(Recall(i + 1, 1'699'000'000 + i, "w" + std::to_string(i % words)));
        j.answers.back().device = device;
    }
    return j;
}

class Computer {
  public:
    Computer(const std::filesystem::path& data, const std::filesystem::path& words,
             std::int64_t clock)
        : app(data, words.string()) {
        app.now = clock;
        app.Invoke("book.switch", {{"id", "eighty"}});
        // Recalls in the book's order: each answer rated, the same words on each computer.
        app.Invoke("settings.set",
                   {{"mode", "dictation"}, {"newOrder", "alphabet"}, {"newPerDay", 500}});
    }

    // `n` answers to the words the program asks, every third with a wrong key.
    void Answer(int n) {
        for (int i = 0; i < n; ++i) {
            const nlohmann::json w = app.Invoke("word.next");
            const std::string id = w.value("id", "");
            ASSERT_FALSE(id.empty()) << w.dump();
            app.now += 40;
            app.Invoke("word.grade",
                       {{"id", id}, {"typed", id}, {"errorCount", i % 3 == 0 ? 1 : 0}});
        }
    }
    // A sync, waited for, and what it brought taken in.
    nlohmann::json Sync() {
        app.Invoke("sync.now");
        app.service().sync().wait();
        return app.Invoke("sync.status");
    }
    nlohmann::json Records() { return app.SavedDocument().at("words"); }
    std::int64_t Answers() {
        sqlite3* db = nullptr;
        sqlite3_open_v2(app.service().records().historyPath().c_str(), &db, SQLITE_OPEN_READONLY,
                        nullptr);
        std::int64_t n = -1;
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM answers", -1, &s, nullptr);
        if (sqlite3_step(s) == SQLITE_ROW) n = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
        sqlite3_close(db);
        return n;
    }

    CommandHarness app;
};

}  // namespace testing_support
