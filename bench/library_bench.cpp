// Word library costs beside the plain cost of reading the same bytes.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "base/file_io.h"
#include "host/virtual_fs.h"
#include "library/book_registry.h"
#include "library/word_archive.h"
#include "library/word_list.h"

namespace {

namespace fs = std::filesystem;
using namespace quillmere;

// Sets the cost of loading, scanning and unpacking word lists beside that of moving the same bytes
// with no further work. BM_LoadLargestList goes with BM_ReadLargestList, BM_ScanBooks with
// BM_ReadAllLists, and BM_ExtractArchive with BM_WriteUnpackedBytes. The difference within a pair
// is roughly what the library's own work costs, so a change to one side's input should be made to
// the other as well.
const std::string kWords = std::string(QM_SOURCE_DIR) + "/words";

// Returns an empty path when there is no .txt file with content. On a tie the first one met wins,
// and directory order is not specified.
std::string LargestList() {
    std::string best;
    std::uintmax_t size = 0;
    for (const auto& e : fs::directory_iterator(kWords)) {
        if (e.path().extension() == ".txt" && e.file_size() > size) {
            size = e.file_size();
            best = e.path().string();
        }
    }
    return best;
}

void BM_ReadLargestList(benchmark::State& state) {
    const std::string path = LargestList();
    for (auto _ : state) {
        std::string bytes;  // fresh each time, as the loader's is
        nimbra::ReadFileBytes(path, bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_ReadLargestList)->Unit(benchmark::kMillisecond);

void BM_LoadLargestList(benchmark::State& state) {
    const std::string path = LargestList();
    nimbra::VirtualFS vfs;
    std::size_t entries = 0;
    for (auto _ : state) {
        auto book = loadWordList(path, "x", vfs);
        // Carries the count out of the loop for the counter below, as the book itself ends with
        // the iteration.
        entries = book->entries.size();
        benchmark::DoNotOptimize(book);
    }
    state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_LoadLargestList)->Unit(benchmark::kMillisecond);

void BM_ReadAllLists(benchmark::State& state) {
    // Declared outside the loops, so one string serves all the files, unlike in
    // BM_ReadLargestList. Walking the directory is part of the timed work.
    std::string bytes;
    for (auto _ : state) {
        for (const auto& e : fs::directory_iterator(kWords)) {
            if (e.path().extension() != ".txt") continue;
            nimbra::ReadFileBytes(e.path(), bytes);
            benchmark::DoNotOptimize(bytes.data());
        }
    }
}
BENCHMARK(BM_ReadAllLists)->Unit(benchmark::kMillisecond);

void BM_ScanBooks(benchmark::State& state) {
    nimbra::VirtualFS vfs;
    for (auto _ : state) benchmark::DoNotOptimize(scanBooks(kWords, vfs));
}
BENCHMARK(BM_ScanBooks)->Unit(benchmark::kMillisecond);

// First start: the marker is removed before each run so the archive is unpacked in full.
void BM_ExtractArchive(benchmark::State& state) {
    nimbra::VirtualFS vfs;
    std::string zip;
    // The archive is a build product and may be absent; the benchmark then reports the error and
    // returns before its loop.
    if (!nimbra::ReadFileBytes(QM_WORDS_ZIP, zip)) {
        state.SkipWithError("words.zip not built");
        return;
    }
    vfs.Add("/words.zip", zip, "");
    const fs::path temp = fs::temp_directory_path() / "qm-bench-extract";
    for (auto _ : state) {
        state.PauseTiming();
        // Clears the whole target folder, as unpacked files left there would make the next run
        // something other than a first start. The removal is not timed.
        fs::remove_all(temp);
        state.ResumeTiming();
        benchmark::DoNotOptimize(extractWordArchive(vfs, temp));
    }
    fs::remove_all(temp);
}
BENCHMARK(BM_ExtractArchive)->Unit(benchmark::kMillisecond);

// The floor for extraction: writing the same unpacked bytes as plain files.
void BM_WriteUnpackedBytes(benchmark::State& state) {
    // All lists are read into memory first, so the loop below times writing alone.
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& e : fs::directory_iterator(kWords)) {
        if (e.path().extension() != ".txt") continue;
        std::string bytes;
        nimbra::ReadFileBytes(e.path(), bytes);
        files.emplace_back(e.path().filename().string(), std::move(bytes));
    }
    const fs::path temp = fs::temp_directory_path() / "qm-bench-write";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(temp);
        state.ResumeTiming();
        // Timed, since the folder was removed above and has to be made again in each iteration.
        fs::create_directories(temp);
        for (const auto& [name, bytes] : files) {
            FILE* f = std::fopen((temp / name).c_str(), "wb");
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            // Closing hands the bytes to the system but does not wait for the disk, so this floor
            // holds no flush.
            std::fclose(f);
        }
    }
    fs::remove_all(temp);
}
BENCHMARK(BM_WriteUnpackedBytes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
