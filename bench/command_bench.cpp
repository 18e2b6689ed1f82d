// The commands of one answered word, through the bridge's Dispatch as the page reaches them.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "app/commands.h"
#include "host/virtual_fs.h"

namespace {

namespace fs = std::filesystem;
using namespace quillmere;
using Json = nlohmann::json;

// Times what one answered word costs through the command registry, and what the study history adds
// to it. Two benchmarks build an App, which writes a progress file, starts the service on it and
// registers the commands, and then time calls to Dispatch. The other two fill a StudyHistory with
// 100,000 rows and time one more record or one statistics query. Setup stands before the timing
// loops, and each benchmark empties its own temp folder first, so a rerun does not build on old
// data.
const std::string kWords = std::string(QM_SOURCE_DIR) + "/words";

// The largest built-in book, started on a progress file holding `store`.
struct App {
    App(const fs::path& data, ProgressStore store)
        : service(vfs, [data] { return data / "words.json"; }) {
        fs::remove_all(data);
        fs::create_directories(data);
        store.settings.lastBook = "gre";
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the service starts.
        std::ofstream(data / "words.json") << serializeProgress(store, 0);
        service.start(kWords);
        registerCommands({service, registry, window});
    }
    // Members are built from top to bottom and destroyed in reverse, so vfs exists before the
    // service that is constructed with it and outlives it.
    nimbra::NoWindow window;
    nimbra::VirtualFS vfs;
    nimbra::CommandRegistry registry;
    WordService service;
};

// The records have distinct keys, so the store holds exactly `count` of them. For i = 9 the record
// has reps 4 and accuracy 2/7.
ProgressStore fillers(int count) {
    ProgressStore store;
    for (int i = 0; i < count; ++i) {
        WordProgress p;
        p.book = "other";
        p.reps = i % 5;
        p.accuracy = (i % 7) / 7.0;
        store.words["filler" + std::to_string(i)] = p;
    }
    return store;
}

void BM_WordNextHalfGraded(benchmark::State& state) {
    std::vector<std::string> spellings;
    {
        // The probe must be gone before the second App is built, as that one deletes and refills
        // the same folder.
        App probe(fs::temp_directory_path() / "qm-bench-next", {});
        for (const auto& e : probe.service.session().active().entries)
            spellings.push_back(e.spelling);
    }
    ProgressStore store;
    // Marks the entries at even positions: of five entries, those at 0, 2 and 4.
    for (std::size_t i = 0; i < spellings.size(); i += 2) {
        store.words[spellings[i]] =
            WordProgress{.book = "gre", .mastery = 2, .nextDue = 2'000'000'000};
    }
    App app(fs::temp_directory_path() / "qm-bench-next", store);
    for (auto _ : state)
        benchmark::DoNotOptimize(app.registry.Dispatch("word.next", Json::object()));
    state.counters["pool"] = static_cast<double>(spellings.size());
}
BENCHMARK(BM_WordNextHalfGraded)->Unit(benchmark::kMillisecond);

// A graded word with its save, the store holding the given number of records.
void BM_WordGradeWithSave(benchmark::State& state) {
    App app(fs::temp_directory_path() / "qm-bench-grade",
            fillers(static_cast<int>(state.range(0))));
    const std::string word = app.service.session().active().entries.front().spelling;
    const Json args = {{"id", word}, {"typed", word}, {"elapsedMs", 900.0}};
    for (auto _ : state) benchmark::DoNotOptimize(app.registry.Dispatch("word.grade", args));
}
BENCHMARK(BM_WordGradeWithSave)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

// What the study history adds to each answer: one row into a history of 100,000 rows.
void BM_HistoryRecordOneAnswer(benchmark::State& state) {
    const fs::path dir = fs::temp_directory_path() / "qm-bench-history";
    fs::remove_all(dir);
    StudyHistory history(dir / "history.sqlite3");
    Answer a;
    a.book = "cet6";
    a.action = "grade";
    a.mode = "spelling";
    for (int i = 0; i < 100000; ++i) {
        a.at = 1'700'000'000 + i;
        // 5,000 words with 20 answers each. As 5 divides 5,000, a word gets the same quality every
        // time: word7 always has 3.
        a.word = "word" + std::to_string(i % 5000);
        a.quality = 1 + i % 5;
        history.record(a);
    }
    std::int64_t i = 0;
    for (auto _ : state) {
        // Only the time moves on, past all the setup rows; the word stays word4999 with quality 5,
        // as the last of them left it.
        a.at = 1'800'000'000 + ++i;
        benchmark::DoNotOptimize(history.record(a));
    }
    state.counters["rows"] = static_cast<double>(100000 + i);
}
BENCHMARK(BM_HistoryRecordOneAnswer)->Unit(benchmark::kMicrosecond);

// The statistics page's history figures over 100,000 answers spread across a year, 300 a day.
void BM_HistoryStatistics(benchmark::State& state) {
    const fs::path dir = fs::temp_directory_path() / "qm-bench-stats";
    fs::remove_all(dir);
    StudyHistory history(dir / "history.sqlite3");
    const std::int64_t now = 1'800'000'000;
    Answer a;
    a.book = "cet6";
    a.action = "grade";
    a.mode = "spelling";
    for (int i = 0; i < 100000; ++i) {
        // 86,400 / 300 = 288 seconds between answers, so the first lies about 333 days back and
        // the last 288 seconds before now.
        a.at = now - (100000 - i) * 288;
        a.word = "word" + std::to_string(i % 5000);
        a.quality = 1 + i % 5;
        a.wrongKeys = i % 3;
        history.record(a);
    }
    for (auto _ : state) benchmark::DoNotOptimize(history.stats(now, 84, 20));
}
BENCHMARK(BM_HistoryStatistics)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
