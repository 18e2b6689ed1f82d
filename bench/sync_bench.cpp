// Sync at scale, against Debian's Apache with WebDAV over TLS on loopback (as the tests start
// it): the first sync of a heavy history (1,000,000 answers over 20,000 words by default) onto
// a new computer, and an everyday sync of 100 new answers. Each phase runs in a process of its
// own, so that its peak memory is its own; printed, never asserted.
//
//   sync_bench [answers] [words]
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>

#include "history/study_history.h"
#include "sync/journal.h"
#include "sync/record_replay.h"
#include "sync/sync_pass.h"
#include "sync/webdav_storage.h"
#include "sync_answers.h"
#include "webdav_fixture.h"

namespace fs = std::filesystem;
using namespace quillmere;

namespace {

constexpr std::int64_t kNow = 1'798'790'400;

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

long peakMiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

// A learner's history of `answers` over `words` words, as an upgraded one is: no origins yet.
void makeHistory(const fs::path& file, int answers, int words) {
    { StudyHistory created(file); }
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO answers (at, word, book, action, quality, wrong_keys, hints,"
                       " elapsed_ms, mode, interval_days, ease, clean, rating)"
                       " VALUES (?, ?, 'cet6', 'recall', 4, ?, 0, 2000, 'dictation', 3, 2.5, ?, ?)",
                       -1, &insert, nullptr);
    std::mt19937 random(7);
    const std::int64_t span = 2 * 365 * 86400;
    for (int i = 0; i < answers; ++i) {
        const int wrong = random() % 5 == 0 ? 1 : 0;
        sqlite3_bind_int64(insert, 1, kNow - span + span * i / answers);
        const std::string word = "w" + std::to_string(random() % static_cast<unsigned>(words));
        sqlite3_bind_text(insert, 2, word.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 3, wrong);
        sqlite3_bind_int(insert, 4, wrong ? 0 : 1);
        sqlite3_bind_int(insert, 5, wrong ? 2 : 3);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

struct Figures {
    double seconds = 0, cpu = 0, replaySeconds = 0;
    long peak = 0;
    std::int64_t requests = 0, bytes = 0, answers = 0, words = 0;
};

// `phase` run in a child process; its figures come back through a pipe.
Figures inChild(const std::function<Figures()>& phase) {
    int fds[2];
    if (pipe(fds) != 0) std::abort();
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        Figures f = phase();
        f.peak = peakMiB();
        if (write(fds[1], &f, sizeof f) != static_cast<ssize_t>(sizeof f)) _exit(1);
        _exit(0);
    }
    close(fds[1]);
    Figures f;
    if (read(fds[0], &f, sizeof f) != static_cast<ssize_t>(sizeof f))
        std::fprintf(stderr, "phase failed\n");
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return f;
}

// One sync of the history at `file` as installation `device`; with `replay`, the changed words'
// records made again, as the program does.
Figures syncOnce(const testing_support::ApacheDav& server, const fs::path& file,
                 const fs::path& stateDir, bool replay) {
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = cpuSeconds();
    SyncState state = SyncState::load(stateDir);
    WebDavStorage storage({server.address(), testing_support::ApacheDav::kAccount,
                           testing_support::ApacheDav::kPassword});
    StudyHistory history(file);
    history.own(state.device, state.sent.seq);
    const SyncPassResult pass =
        runSyncPass(storage, history, state, kNow, 64, {}, [&] { state.save(stateDir); });
    std::int64_t replayed = 0;
    const auto t1 = std::chrono::steady_clock::now();
    if (replay) {
        replayWords(history, std::set<std::string>(pass.words.begin(), pass.words.end()),
                    ScheduleRules{}, [&](const std::string&, std::optional<WordProgress> record) {
                        replayed += record ? 1 : 0;
                    });
    }
    Figures f;
    f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    f.replaySeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
    f.cpu = cpuSeconds() - c0;
    f.requests = storage.requests;
    f.bytes = storage.bytesSent;
    f.answers = pass.sent ? pass.sent : pass.received;
    f.words = replayed;
    return f;
}

void print(const char* what, const Figures& f) {
    std::printf(
        "%-44s %8.2f s (replay %5.2f s)  %6.2f CPU-s  %5ld MiB peak  %4lld requests  %9.1f KiB "
        "sent  %8lld answers  %6lld records\n",
        what, f.seconds, f.replaySeconds, f.cpu, f.peak, static_cast<long long>(f.requests),
        static_cast<double>(f.bytes) / 1024.0, static_cast<long long>(f.answers),
        static_cast<long long>(f.words));
}

}  // namespace

int main(int argc, char** argv) {
    const int answers = argc > 1 ? std::atoi(argv[1]) : 1'000'000;
    const int words = argc > 2 ? std::atoi(argv[2]) : 20'000;
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    testing_support::ApacheDav server;
    if (!server.ok()) {
        std::fprintf(stderr, "Apache did not start\n");
        return 1;
    }
    ::setenv("SSL_CERT_FILE", server.certificate().c_str(), 1);
    testing_support::TempDir dir;
    fs::create_directories(dir.path() / "home");
    fs::create_directories(dir.path() / "laptop");
    const fs::path home = dir.path() / "home" / "history.sqlite3";
    const fs::path laptop = dir.path() / "laptop" / "history.sqlite3";
    std::printf("a history of %d answers over %d words\n", answers, words);
    makeHistory(home, answers, words);
    print("first sync, sending it all",
          inChild([&] { return syncOnce(server, home, dir.path() / "home", false); }));
    { StudyHistory created(laptop); }
    print("first sync onto a new computer, with replay",
          inChild([&] { return syncOnce(server, laptop, dir.path() / "laptop", true); }));
    // A day's practice on the first computer, then its everyday sync and the other's.
    {
        SyncState state = SyncState::load(dir.path() / "home");
        StudyHistory history(home);
        history.own(state.device, state.sent.seq);
        for (int i = 0; i < 100; ++i) {
            Answer a = testing_support::Recall(0, kNow + i * 30,
                                               "w" + std::to_string(i * 7 % words), "cet6");
            a.claim.clear();  // no book claimed: answered in the open one
            history.record(a);
        }
    }
    print("everyday sync, sending 100 answers",
          inChild([&] { return syncOnce(server, home, dir.path() / "home", false); }));
    print("everyday sync, receiving them, with replay",
          inChild([&] { return syncOnce(server, laptop, dir.path() / "laptop", true); }));
    print("a sync with nothing new",
          inChild([&] { return syncOnce(server, laptop, dir.path() / "laptop", true); }));
    return 0;
}
