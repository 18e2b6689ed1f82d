// The commands of one answered word, through the bridge's Dispatch as the page reaches them.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "app/commands.h"

namespace {

namespace fs = std::filesystem;
using namespace quillmere;
using Json = nlohmann::json;

const std::string kWords = std::string(QM_SOURCE_DIR) + "/words";

struct App {
    explicit App(const fs::path& data) : service(vfs, [data] { return data / "words.json"; }) {
        fs::create_directories(data);
        service.wordsDir = kWords;
        service.scanBooks(kWords);
        std::string largest;
        std::uint64_t most = 0;
        for (const auto& b : service.registry) {
            if (b.total > most) most = b.total, largest = b.id;
        }
        service.activateBook(largest);
        registerCommands({service, registry, window});
    }
    struct NoWindow : nimbra::WindowControl {
        void SetTopmost(bool) override {}
        void ApplyAppIcon() override {}
        void DetachInputMethod() override {}
    } window;
    nimbra::VirtualFS vfs;
    nimbra::CommandRegistry registry;
    WordService service;
};

void BM_WordNextHalfGraded(benchmark::State& state) {
    App app(fs::temp_directory_path() / "qm-bench-next");
    const auto& pool = app.service.pool;
    for (std::size_t i = 0; i < pool.size(); i += 2) app.service.engine.grade(pool[i], 5, 1.0, 0);
    for (auto _ : state) benchmark::DoNotOptimize(app.registry.Dispatch("word.next", "{}"));
    state.counters["pool"] = static_cast<double>(pool.size());
}
BENCHMARK(BM_WordNextHalfGraded)->Unit(benchmark::kMillisecond);

// A graded word with its save, the store holding the given number of records.
void BM_WordGradeWithSave(benchmark::State& state) {
    App app(fs::temp_directory_path() / "qm-bench-grade");
    for (int i = 0; i < state.range(0); ++i) {
        WordProgress p;
        p.book = "other";
        p.reps = i % 5;
        p.accuracy = (i % 7) / 7.0;
        app.service.store.words["filler" + std::to_string(i)] = p;
    }
    const std::string word = app.service.pool.front();
    const std::string args = Json{{"id", word}, {"typed", word}, {"elapsedMs", 900.0}}.dump();
    for (auto _ : state) benchmark::DoNotOptimize(app.registry.Dispatch("word.grade", args));
}
BENCHMARK(BM_WordGradeWithSave)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
