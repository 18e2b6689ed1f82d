// A learner with years of history beside a new one: the commands that read the history, the
// records or the learner's lists, through the bridge's Dispatch as the page reaches them, on
// generated data: 20,000 records with 100,000 or 1,000,000 answers, and 3,000 small lists.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>

#include "app/commands.h"
#include "host/virtual_fs.h"

namespace {

namespace fs = std::filesystem;
using namespace quillmere;
using Json = nlohmann::json;

// Times whole commands for learners whose stored data differs in size. makeLearner writes a
// learner's progress file, history database and word lists to a temp folder, and learnerDir does
// so once for each row of kLearners. Benchmarks of a running program share one App per learner
// through startedApp, while those of starting or importing build a new App in each iteration. The
// benchmark argument is the row's index in kLearners throughout.
const std::string kWords = std::string(QM_SOURCE_DIR) + "/words";
// Used both as the service's clock and as the end of the generated history, so what is due does
// not depend on the day the benchmark runs.
constexpr std::int64_t kNow = 1'800'000'000;

// The program's parts on the data in `dir`, started as the program starts them.
struct App {
    // The folder must already hold the learner's data; the constructor neither clears nor fills
    // it.
    explicit App(const fs::path& dir)
        : service(
              vfs, [dir] { return dir / "words.json"; }, [] { return kNow; }) {
        service.start(kWords);
        registerCommands({service, registry, window});
    }
    // A failed command throws, so a benchmark cannot go on timing error replies as if they were
    // results.
    Json run(const std::string& cmd, const Json& args = Json::object()) {
        const nimbra::Reply r = registry.Dispatch(cmd, args);
        if (!r.ok) throw std::runtime_error(cmd + ": " + r.value.dump());
        return r.value;
    }
    nimbra::NoWindow window;
    nimbra::VirtualFS vfs;
    nimbra::CommandRegistry registry;
    WordService service;
};

std::vector<std::string> builtInSpellings() {
    std::vector<std::string> words;
    nimbra::VirtualFS vfs;
    WordService probe(vfs, [] { return fs::temp_directory_path() / "qm-heavy-probe/words.json"; });
    probe.start(kWords);
    for (const BookInfo& book : probe.library().lists())
        for (const std::string& w : probe.library().spellingsOf(book)) words.push_back(w);
    // A spelling can stand in several books. unique drops only neighbours that are equal, so the
    // sort has to come first; it also gives makeLearner a fixed order to index.
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    return words;
}

// Spellings for `count` words: the built-in lists' first, then made-up ones (letters only) past
// them, so that a heavy learner's records are not capped by the lists.
std::vector<std::string> spellings(std::size_t count) {
    static const std::vector<std::string> builtIn = builtInSpellings();
    std::vector<std::string> words(
        builtIn.begin(),
        builtIn.begin() + static_cast<std::ptrdiff_t>(std::min(count, builtIn.size())));
    for (std::size_t n = 0; words.size() < count; ++n) {
        std::string w = "qz";
        for (std::size_t v = n; v > 0 || w.size() == 2; v /= 26)
            w += static_cast<char>('a' + v % 26);
        words.push_back(w);
    }
    return words;
}

void exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string why = error ? error : "?";
        sqlite3_free(error);
        throw std::runtime_error(std::string(sql).substr(0, 60) + ": " + why);
    }
}

// `answers` answers over two years, `records` records, `lists` lists of 20 words of one's own.
// Today's file less what sync added: the format before it.
constexpr const char* kWithoutOrigins =
    "DROP INDEX answers_origin; DROP TABLE takebacks; DROP TABLE setting_changes;"
    " ALTER TABLE answers DROP COLUMN claim; ALTER TABLE answers DROP COLUMN slot;"
    " ALTER TABLE answers DROP COLUMN accuracy; ALTER TABLE answers DROP COLUMN seq;"
    " ALTER TABLE answers DROP COLUMN device;";

// The history is made as a learner's is: written in the format before summaries (answers
// graded, known or skipped, as then), and opened once by the program, which upgrades it to
// today's format as it does at a learner's first start of this version. Kept beside it:
// that file of format 2, and one of format 4 (today's less each answer's rating), each as it
// was before its upgrade, for the upgrade's own benchmarks.
fs::path makeLearner(const std::string& name, int records, int answers, int lists) {
    const fs::path dir = fs::temp_directory_path() / ("qm-heavy-" + name);
    fs::remove_all(dir);
    fs::create_directories(dir / "books");
    const std::vector<std::string> words =
        spellings(static_cast<std::size_t>(std::max(records, 1)));
    std::mt19937 random(7);

    ProgressStore store;
    store.settings.lastBook = "cet6";
    for (int i = 0; i < records; ++i) {
        WordProgress p;
        p.book = "cet6";
        p.mastery = i % 3;
        p.reps = i % 6;
        p.interval = 1 + i % 40;
        p.nextDue = static_cast<std::int32_t>(kNow - 86400 + (i % 30) * 86400);
        store.words[words[static_cast<std::size_t>(i)]] = p;
    }
    std::ofstream(dir / "words.json") << serializeProgress(store, 0);
    fs::copy_file(dir / "words.json", dir / "words.json.first");  // records from before the model

    const fs::path history = dir / "history.sqlite3";
    { StudyHistory created(history); }  // its schema, as the program makes it
    sqlite3* db = nullptr;
    sqlite3_open(history.c_str(), &db);
    // Back to the format before summaries: no summaries, no fits, no ratings, no origins.
    exec(db, kWithoutOrigins);
    exec(db,
         "DROP TABLE word_summary; DROP TABLE day_summary; DROP TABLE model_fit;"
         " ALTER TABLE answers DROP COLUMN rating; PRAGMA user_version = 2;");
    exec(db, "BEGIN");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO answers (at, word, book, action, quality, wrong_keys, hints,"
                       " elapsed_ms, mode, interval_days, ease, clean)"
                       " VALUES (?, ?, 'cet6', ?, ?, ?, ?, 2000, 'spelling', 3, 2.5, ?)",
                       -1, &insert, nullptr);
    const std::int64_t span = 2 * 365 * 86400;
    const int vocabulary = std::max(1, records);
    for (int i = 0; i < answers; ++i) {
        const int wrong = random() % 4 == 0 ? static_cast<int>(random() % 4) : 0;
        const int hints = random() % 20 == 0 ? 1 : 0;
        const int quality = wrong || hints ? 2 + static_cast<int>(random() % 2) : 5;
        sqlite3_bind_int64(insert, 1, kNow - span + span * i / std::max(answers, 1));
        const std::string& word = words[random() % static_cast<unsigned>(vocabulary)];
        sqlite3_bind_text(insert, 2, word.c_str(), -1, SQLITE_TRANSIENT);
        const unsigned kind = random() % 20;
        sqlite3_bind_text(insert, 3,
                          kind == 0   ? "skip"
                          : kind == 1 ? "known"
                                      : "grade",
                          -1, SQLITE_STATIC);
        sqlite3_bind_int(insert, 4, quality);
        sqlite3_bind_int(insert, 5, wrong);
        sqlite3_bind_int(insert, 6, hints);
        sqlite3_bind_int(insert, 7, wrong == 0 && hints == 0 ? 1 : 0);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    exec(db, "COMMIT");
    sqlite3_close(db);
    fs::copy_file(history, dir / "history-format-2.sqlite3");
    {
        StudyHistory upgraded(history);
        if (!upgraded.available())
            throw std::runtime_error("the made history did not open: " + upgraded.error());
    }
    fs::copy_file(history, dir / "history-format-4.sqlite3");
    sqlite3_open((dir / "history-format-4.sqlite3").c_str(), &db);
    exec(db, kWithoutOrigins);
    exec(db, "ALTER TABLE answers DROP COLUMN rating; PRAGMA user_version = 4; VACUUM;");
    sqlite3_close(db);

    for (int n = 0; n < lists; ++n) {
        std::ofstream list(dir / "books" / ("unit-" + std::to_string(n) + ".txt"));
        for (int w = 0; w < 20; ++w)
            list << words[static_cast<std::size_t>((n * 20 + w) % words.size())] << "\t词义\n";
    }
    return dir;
}

struct Learner {
    const char* name;
    int records;
    int answers;
    int lists;
};
// The Arg and DenseRange calls below name these rows by index, so a row that is moved or inserted
// changes what they measure.
constexpr Learner kLearners[] = {
    {"light", 0, 0, 0},
    {"heavy-100k", 20000, 100'000, 0},
    {"heavy-1M", 20000, 1'000'000, 0},
    {"lists-3000", 0, 0, 3000},
};

// Each learner's data is made once per run, then copied fresh for a start.
const fs::path& learnerDir(int which) {
    // A map's elements stay in place when others are added, so the returned reference remains
    // valid for the whole run.
    static std::map<int, fs::path> made;
    auto it = made.find(which);
    if (it == made.end()) {
        const Learner& l = kLearners[which];
        it = made.emplace(which, makeLearner(l.name, l.records, l.answers, l.lists)).first;
    }
    return it->second;
}

App& startedApp(int which) {
    // Held by pointer because the registered commands were given references to the App's members,
    // so it must not move. Callers fetch it before their loops, which keeps the start out of the
    // timing.
    static std::map<int, std::unique_ptr<App>> apps;
    auto& app = apps[which];
    if (!app) app = std::make_unique<App>(learnerDir(which));
    return *app;
}

void name(benchmark::State& state) {
    state.SetLabel(kLearners[state.range(0)].name);
}

void BM_BookList(benchmark::State& state) {
    App& app = startedApp(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(app.run("book.list"));
    name(state);
}

void BM_StatsHistory(benchmark::State& state) {
    App& app = startedApp(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(app.run("stats.history"));
    name(state);
}

void BM_StatsSchedule(benchmark::State& state) {
    App& app = startedApp(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(app.run("stats.schedule"));
    name(state);
}

// The error book's list as the page gets it: its first thousand rows and the count.
void BM_ErrorsList(benchmark::State& state) {
    App& app = startedApp(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(app.run("errors.list"));
    name(state);
}

// To the error book and its first word; the way back is not timed.
void BM_SwitchToErrorBook(benchmark::State& state) {
    App& app = startedApp(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(app.run("book.switch", {{"id", kErrorBookId}}));
        benchmark::DoNotOptimize(app.run("word.next"));
        state.PauseTiming();
        app.run("book.switch", {{"id", "cet6"}});
        state.ResumeTiming();
    }
    name(state);
}

// The program's own start, from reading the lists to the first word's answer.
void BM_StartToFirstWord(benchmark::State& state) {
    const fs::path& dir = learnerDir(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // On the heap so that reset can destroy it while the timer is paused; its construction,
        // with the service's start, is timed.
        auto app = std::make_unique<App>(dir);
        benchmark::DoNotOptimize(app->run("boot"));
        benchmark::DoNotOptimize(app->run("word.next"));
        state.PauseTiming();
        app.reset();
        state.ResumeTiming();
    }
    name(state);
}

// The first start of this version for a learner of before: the history upgraded from the
// format before summaries, and every record's memory state replayed from it.
void BM_FirstStartUpgrading(benchmark::State& state) {
    const fs::path& dir = learnerDir(static_cast<int>(state.range(0)));
    const fs::path home = dir.string() + "-first";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(home);
        fs::create_directories(home);
        fs::copy_file(dir / "history-format-2.sqlite3", home / "history.sqlite3");
        fs::copy_file(dir / "words.json.first", home / "words.json");
        state.ResumeTiming();
        auto app = std::make_unique<App>(home);
        benchmark::DoNotOptimize(app->run("boot"));
        benchmark::DoNotOptimize(app->run("word.next"));
        state.PauseTiming();
        app.reset();
        state.ResumeTiming();
    }
    fs::remove_all(home);
    name(state);
}
BENCHMARK(BM_FirstStartUpgrading)->Unit(benchmark::kMillisecond)->Arg(1)->Arg(2)->Iterations(1);

// The first import after the start, into a folder holding the learner's lists.
void BM_FirstImport(benchmark::State& state) {
    const fs::path& dir = learnerDir(static_cast<int>(state.range(0)));
    const fs::path list = fs::temp_directory_path() / "qm-heavy-import.txt";
    std::ofstream(list) << "apple\t苹果\n";
    for (auto _ : state) {
        state.PauseTiming();
        // Removes the book left by the previous iteration, so each new App starts without it and
        // the import is again its first.
        fs::remove(dir / "books" / "qm-heavy-import.txt");
        auto app = std::make_unique<App>(dir);
        state.ResumeTiming();
        benchmark::DoNotOptimize(app->run("book.import", {{"path", list.string()}}));
        state.PauseTiming();
        app.reset();
        state.ResumeTiming();
    }
    // Leaves the shared learner folder as it was for other benchmarks that use it.
    fs::remove(dir / "books" / "qm-heavy-import.txt");
    name(state);
}

// The one-time cost of upgrading a learner's history at the first start of a new version:
// from the format before the summaries (they are made), and from the last format (each
// answer's rating added).
void openOlder(benchmark::State& state, const char* file) {
    const fs::path& dir = learnerDir(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        fs::copy_file(dir / file, dir / "opened.sqlite3", fs::copy_options::overwrite_existing);
        state.ResumeTiming();
        StudyHistory history(dir / "opened.sqlite3");
        if (!history.available()) state.SkipWithError(history.error().c_str());
        benchmark::DoNotOptimize(history.available());
    }
    name(state);
}
void BM_OpenHistoryOfFormat2(benchmark::State& state) {
    openOlder(state, "history-format-2.sqlite3");
}
void BM_OpenHistoryOfFormat4(benchmark::State& state) {
    openOlder(state, "history-format-4.sqlite3");
}
// Every answer word by word, as the memory model's replay and fit read them.
void BM_EachReview(benchmark::State& state) {
    const fs::path& dir = learnerDir(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::size_t n = 0;
        std::string why;
        StudyHistory::eachReview(
            dir / "history.sqlite3", [&](const Review&) { ++n; }, why);
        benchmark::DoNotOptimize(n);
    }
    name(state);
}
BENCHMARK(BM_EachReview)->Unit(benchmark::kMillisecond)->Arg(1)->Arg(2)->Iterations(3);
BENCHMARK(BM_OpenHistoryOfFormat2)->Unit(benchmark::kMillisecond)->Arg(1)->Arg(2)->Iterations(1);
BENCHMARK(BM_OpenHistoryOfFormat4)->Unit(benchmark::kMillisecond)->Arg(1)->Arg(2)->Iterations(3);

#define EACH_LEARNER(bm) BENCHMARK(bm)->Unit(benchmark::kMillisecond)->DenseRange(0, 3)

EACH_LEARNER(BM_BookList);
EACH_LEARNER(BM_StatsHistory);
EACH_LEARNER(BM_StatsSchedule);
EACH_LEARNER(BM_ErrorsList);
EACH_LEARNER(BM_SwitchToErrorBook);
EACH_LEARNER(BM_StartToFirstWord)->Iterations(3);
BENCHMARK(BM_FirstImport)->Unit(benchmark::kMillisecond)->Arg(0)->Arg(3)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
