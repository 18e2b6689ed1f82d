// From a word shown to its audio ready, through the program's own synthesis: a word said for
// the first time (cold) and one said again (warm: kept from its first time), in each voice.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "speech/flite_speech.h"

namespace {

using quillmere::FliteSpeech;

const std::vector<std::string> kWords = {
    "abandon",    "ambiguous",   "benevolent", "catastrophe", "deteriorate", "elaborate",
    "fluctuate",  "genuine",     "hypothesis", "inevitable",  "jeopardize",  "kindle",
    "legitimate", "magnitude",   "negligible", "obsolete",    "paradox",     "quarantine",
    "reconcile",  "spontaneous", "tentative",  "ultimate",    "versatile",   "withstand",
    "yield",      "zealous",     "abolish",    "boycott",     "coherent",    "dilemma",
    "eloquent",   "feasible",    "gregarious", "hinder",      "incentive",   "lucrative"};

void Cold(benchmark::State& state, const char* voice) {
    FliteSpeech speech;
    std::size_t i = 0;
    for (auto _ : state) {
        // More words than are kept: each is said afresh.
        benchmark::DoNotOptimize(speech.speak(kWords[i++ % kWords.size()], voice, 1.0));
    }
}

void Warm(benchmark::State& state, const char* voice) {
    FliteSpeech speech;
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
