// From a word shown to its audio ready, through the program's own synthesis: a word said for
// the first time (cold: flite itself) and one said again (warm: kept by the speech worker).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "speech/speech_worker.h"

namespace {

using quillmere::SpeechWorker;

const std::vector<std::string> kWords = {
    "abandon",    "ambiguous",   "benevolent", "catastrophe", "deteriorate", "elaborate",
    "fluctuate",  "genuine",     "hypothesis", "inevitable",  "jeopardize",  "kindle",
    "legitimate", "magnitude",   "negligible", "obsolete",    "paradox",     "quarantine",
    "reconcile",  "spontaneous", "tentative",  "ultimate",    "versatile",   "withstand",
    "yield",      "zealous",     "abolish",    "boycott",     "coherent",    "dilemma",
    "eloquent",   "feasible",    "gregarious", "hinder",      "incentive",   "lucrative"};

void Cold(benchmark::State& state, const char* voice) {
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(quillmere::sayWord(kWords[i++ % kWords.size()], voice, 1.0));
    }
}

void Warm(benchmark::State& state, const char* voice) {
    SpeechWorker speech;
    speech.speak("deteriorate", voice, 1.0);
    for (auto _ : state) benchmark::DoNotOptimize(speech.speak("deteriorate", voice, 1.0));
}

BENCHMARK_CAPTURE(Cold, rms, "rms")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Cold, slt, "slt")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Cold, awb, "awb")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Cold, kal16, "kal16")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Warm, rms, "rms")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
