// Saving and loading the progress file beside the floor of writing and flushing the same bytes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "base/file_io.h"
#include "base/handle.h"
#include "progress/progress_file.h"

namespace {

namespace fs = std::filesystem;
using namespace quillmere;

// Times saving and loading a progress file of 10,000 or 50,000 generated records, next to simpler
// work on the same data. MakeStore builds the same store for a given count, so the saving, loading
// and floor benchmarks can be compared at equal size. The load benchmarks each save their own
// load.json before timing, so none relies on another having run. Files go to one temp folder that
// is left in place afterwards.
ProgressStore MakeStore(int records) {
    ProgressStore store;
    for (int i = 0; i < records; ++i) {
        WordProgress p;
        // Odd records get an ASCII book name and even ones a Chinese one, so the text has
        // multi-byte characters to write and parse.
        p.book = i % 2 ? "cet4" : "托福";
        p.reps = i % 7;
        // Cycles through 2.5, 2.6, 2.7 and 2.8.
        p.ease = 2.5 + (i % 4) * 0.1;
        p.interval = i % 300;
        // Ninths mostly have no short decimal form, so many records carry a long number, as 1/9
        // does.
        p.accuracy = (i % 9) / 9.0;
        p.nextDue = 1'700'000'000 + i;
        p.mastery = i % 3;
        store.words["word" + std::to_string(i)] = p;
    }
    store.setBookSummary("cet4", 1, records / 3, records);
    return store;
}

fs::path BenchDir() {
    const fs::path dir = fs::temp_directory_path() / "qm-bench-progress";
    fs::create_directories(dir);
    return dir;
}

void BM_WriteAndFlushFloor(benchmark::State& state) {
    // Serialized once before the loop, so the floor holds no formatting work.
    const std::string text = serializeProgress(MakeStore(static_cast<int>(state.range(0))), 1);
    const fs::path file = BenchDir() / "floor.json";
    for (auto _ : state) {
        // Truncates and rewrites the same file in each iteration, so opening it is part of the
        // floor.
        nimbra::UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
        // The fdatasync that follows waits until the data has reached the storage device; without
        // it the loop would mostly time a copy into the system's cache.
        nimbra::WriteAll(fd.get(), text.data(), text.size());
        ::fdatasync(fd.get());
    }
    state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_WriteAndFlushFloor)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_Save(benchmark::State& state) {
    ProgressStore store = MakeStore(static_cast<int>(state.range(0)));
    const fs::path path = BenchDir() / "words.json";
    // The lambda refers to `path`, which must therefore outlive `file`; declaring it first ensures
    // that.
    ProgressFile file(store, [&] { return path; });
    for (auto _ : state) benchmark::DoNotOptimize(file.save());
}
BENCHMARK(BM_Save)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_SerializeDirect(benchmark::State& state) {
    const ProgressStore store = MakeStore(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(serializeProgress(store, 1));
}
BENCHMARK(BM_SerializeDirect)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

// The floor of a write: the JSON library dumping the same document already built.
void BM_SerializeFloorLibraryDump(benchmark::State& state) {
    const ProgressStore store = MakeStore(static_cast<int>(state.range(0)));
    // Parsed back from the serialized text outside the loop, so the loop times only the dump, with
    // an indent of 2.
    const nlohmann::json document = nlohmann::json::parse(serializeProgress(store, 1));
    for (auto _ : state) benchmark::DoNotOptimize(document.dump(2));
}
BENCHMARK(BM_SerializeFloorLibraryDump)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_Load(benchmark::State& state) {
    ProgressStore saved = MakeStore(static_cast<int>(state.range(0)));
    const fs::path path = BenchDir() / "load.json";
    // The temporary ProgressFile lasts for this statement only; it writes the file that the loop
    // reads.
    ProgressFile(saved, [&] { return path; }).save();
    for (auto _ : state) {
        // A new store for each load, so no load finds the records of the one before. Building and
        // destroying it are timed as well.
        ProgressStore store;
        ProgressFile file(store, [&] { return path; });
        benchmark::DoNotOptimize(file.load());
    }
}
BENCHMARK(BM_Load)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

// The floors of a load: reading the same bytes, and the JSON library's plain parse of them.
void BM_LoadFloorReadBytes(benchmark::State& state) {
    ProgressStore saved = MakeStore(static_cast<int>(state.range(0)));
    const fs::path path = BenchDir() / "load.json";
    ProgressFile(saved, [&] { return path; }).save();
    for (auto _ : state) {
        // Starts empty each time, so no run profits from a buffer that an earlier one has grown.
        std::string bytes;
        benchmark::DoNotOptimize(nimbra::ReadFileBytes(path, bytes));
    }
}
BENCHMARK(BM_LoadFloorReadBytes)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_LoadFloorLibraryParse(benchmark::State& state) {
    ProgressStore saved = MakeStore(static_cast<int>(state.range(0)));
    const fs::path path = BenchDir() / "load.json";
    ProgressFile(saved, [&] { return path; }).save();
    for (auto _ : state) {
        std::string bytes;
        // Reading is inside the loop, so this floor is the read and the parse together; compare it
        // with BM_LoadFloorReadBytes to get the parse alone.
        nimbra::ReadFileBytes(path, bytes);
        benchmark::DoNotOptimize(nlohmann::json::parse(bytes));
    }
}
BENCHMARK(BM_LoadFloorLibraryParse)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
