// Import of a flashcard package of 10,000 notes, each with an mp3 of its own (about 6 KB, as
// a dictionary's recording of a word is), through book.preview and book.import as the page
// sends them: time and peak memory of each, in a process of its own. Printed, never asserted.
//
//   deck_bench [notes]
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "app/commands.h"
#include "base/file_io.h"
#include "base/zip_io.h"
#include "host/virtual_fs.h"

namespace fs = std::filesystem;
using namespace quillmere;
using Json = nlohmann::json;

namespace {

// The high-water mark of the calling process, which never falls again: a second measurement in the
// same process could not show a smaller peak. Linux reports it in KiB, hence the division.
long peakMiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

// The legacy format: a collection with one note type of word, meaning and sound.
fs::path makePackage(const fs::path& dir, int notes) {
    const fs::path db = dir / "collection.anki2";
    sqlite3* c = nullptr;
    sqlite3_open(db.c_str(), &c);
    // The note type's key "7" is the mid given to every note below, and its ord values 0 to 2 are
    // the positions of the parts in flds. The closing BEGIN puts all the inserts into one
    // transaction, so SQLite does not commit to disk once per note.
    sqlite3_exec(c,
                 "CREATE TABLE notes (id INTEGER PRIMARY KEY, guid TEXT, mid INTEGER, mod INTEGER,"
                 " usn INTEGER, tags TEXT, flds TEXT, sfld INTEGER, csum INTEGER, flags INTEGER,"
                 " data TEXT);"
                 "CREATE TABLE col (id INTEGER PRIMARY KEY, models TEXT);"
                 "INSERT INTO col VALUES (1, '{\"7\": {\"name\": \"单词\", \"flds\": ["
                 "{\"name\": \"Word\", \"ord\": 0}, {\"name\": \"Meaning\", \"ord\": 1},"
                 "{\"name\": \"Audio\", \"ord\": 2}]}}'); BEGIN;",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(c, "INSERT INTO notes VALUES (?, 'g', 7, 0, 0, '', ?, 0, 0, 0, '')", -1,
                       &insert, nullptr);
    std::vector<std::pair<std::string, std::string>> members;
    Json media = Json::object();
    // A fixed seed gives the same recordings on each run, so timings of different builds compare
    // like with like.
    std::mt19937 random(3);
    for (int i = 0; i < notes; ++i) {
        std::string word;
        // Writes i + 1 in base 26, lowest digit first, so no two notes share a word: i = 0 gives
        // "bing", i = 25 gives "abing", i = 26 gives "bbing".
        for (int n = i + 1; n > 0; n /= 26) word += static_cast<char>('a' + n % 26);
        word += "ing";
        const std::string fields =
            word + "\x1fn. 词义 " + std::to_string(i) + "\x1f[sound:" + word + ".mp3]";
        sqlite3_bind_int(insert, 1, i + 1);
        sqlite3_bind_text(insert, 2, fields.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
        std::string mp3 = "ID3\x04";
        mp3.resize(6000);
        // Starts after the four header bytes. Random bytes hardly compress, much like real mp3
        // data, so the package keeps a realistic size.
        for (std::size_t b = 4; b < mp3.size(); ++b) mp3[b] = static_cast<char>(random());
        // The archive member is named by number alone; the media map leads from that number to the
        // file name which the note's sound tag uses.
        members.emplace_back(std::to_string(i), std::move(mp3));
        media[std::to_string(i)] = word + ".mp3";
    }
    // The statement must go before the connection, since sqlite3_close refuses while one is still
    // open. Commit and close both come before the file is read back, so that it holds every note.
    sqlite3_finalize(insert);
    sqlite3_exec(c, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(c);
    std::string collection;
    nimbra::ReadFileBytes(db, collection);
    members.emplace_back("collection.anki2", std::move(collection));
    members.emplace_back("media", media.dump());
    std::string error;
    const auto zip = nimbra::ZipBytes(members, error);
    if (!zip) throw std::runtime_error(error);
    const fs::path package = dir / "deck.apkg";
    nimbra::WriteNewFile(package, *zip);
    return package;
}

// One command in a fresh program over `data`, in a child process: seconds and peak MiB.
void timed(const char* what, const fs::path& data, const std::string& cmd, const Json& args) {
    // Text still buffered at the fork would be copied into the child and printed a second time by
    // its own flush.
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        nimbra::VirtualFS vfs;
        nimbra::CommandRegistry registry;
        nimbra::NoWindow window;
        WordService service(vfs, [data] { return data / "words.json"; });
        service.start(std::string(QM_SOURCE_DIR) + "/words");
        registerCommands({service, registry, window});
        // Taken once the service has started and the commands are registered, so the start-up's
        // memory is shown separately and its time is not counted.
        const long before = peakMiB();
        const auto t0 = std::chrono::steady_clock::now();
        const nimbra::Reply reply = registry.Dispatch(cmd, args);
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // A failed command prints its whole reply in place of the two totals, so an error is not
        // mistaken for a fast run.
        std::printf("%-10s %7.2f s  %5ld MiB peak (%ld at start)  %s\n", what, s, peakMiB(), before,
                    reply.ok ? ("total " + reply.value.value("total", Json(0)).dump() +
                                ", recordings " + reply.value.value("recordings", Json(0)).dump())
                                   .c_str()
                             : reply.value.dump().c_str());
        std::fflush(stdout);
        // Leaves without running destructors or exit handlers inherited from the parent. It does
        // not flush stdio either, which is why the flush comes first.
        _exit(0);
    }
    // Waiting keeps the runs from overlapping, so they neither compete for the processor nor use
    // the data folder at once.
    waitpid(pid, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
    const int notes = argc > 1 ? std::atoi(argv[1]) : 10'000;
    const fs::path dir = fs::temp_directory_path() / "qm-deck-bench";
    // Clears what an interrupted run left behind; an old collection file would already have the
    // tables that makePackage creates.
    fs::remove_all(dir);
    fs::create_directories(dir / "data");
    const fs::path package = makePackage(dir, notes);
    std::printf("a package of %d notes and %d mp3 files, %.1f MiB\n", notes, notes,
                static_cast<double>(fs::file_size(package)) / (1 << 20));
    // Both commands get the same package and data folder, but the import starts in a new process
    // and gains nothing from what the preview held in memory.
    timed("preview", dir / "data", "book.preview", {{"path", package.string()}});
    timed("import", dir / "data", "book.import", {{"path", package.string()}});
    fs::remove_all(dir);
    return 0;
}
