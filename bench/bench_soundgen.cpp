// How fast the sound folder is made: music rendered through FluidSynth and encoded to ADX
// (the counter "x_realtime" is seconds of music made per second of work; the target is 20
// or more), and the effect bank synthesised.

#include "EffectRecipeParser.h"
#include "EffectSynth.h"
#include "ScoreParser.h"
#include "ScoreRenderer.h"
#include "SoundGen.h"
#include "SourceText.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Absolute prefix from the source tree set at build time, so the working directory does not matter
// when these inputs are read.
const std::string kSources = std::string(TUMBALO_SOURCE_DIR) + "/assets/sound/";

// Reads and parses the score once, before the callers start timing. Failure aborts the whole
// program, so no figure is ever reported for an empty score.
SoundGen::Score matchScore()
{
    std::string text, error;
    SoundGen::Score score;
    if (!SoundGen::readTextFile(kSources + "bgm/bgm07.score", &text) || !SoundGen::parseScore(text, "bgm07.score", &score, &error))
        std::abort();
    return score;
}

double seconds(const SoundGen::RenderedMusic& music)
{
    // Samples hold two values per moment of sound, so half their count is the length in frames:
    // 88,200 samples at 44,100 Hz make 1.0 second.
    return static_cast<double>(music.samples.size() / 2) / music.sampleRate;
}

// Render `score`; a failure ends the benchmark with the renderer's message.
SoundGen::RenderedMusic render(benchmark::State& state, const SoundGen::Score& score)
{
    SoundGen::RenderedMusic music;
    std::string error;
    if (!SoundGen::renderScore(score, SoundGen::kDefaultSoundFont, &music, &error)) state.SkipWithError(error.c_str());
    return music;
}

void BM_RenderMatchMusic(benchmark::State& state)
{
    const SoundGen::Score score = matchScore();
    double made = 0.0;
    // Sums seconds of music, not iterations; kIsRate then divides the sum by the elapsed time,
    // which UseRealTime makes wall-clock time. 120 seconds of music made in 4 seconds reports 30.
    for (auto _ : state) made += seconds(render(state, score));
    state.counters["x_realtime"] = benchmark::Counter(made, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderMatchMusic)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EncodeMatchMusic(benchmark::State& state)
{
    // Rendered once ahead of the loop, so the timing covers encoding alone and each pass encodes
    // the same samples.
    const SoundGen::RenderedMusic music = render(state, matchScore());
    double made = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(SoundGen::encodeMusic(music));
        made += seconds(music);
    }
    state.counters["x_realtime"] = benchmark::Counter(made, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EncodeMatchMusic)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RenderAndEncodeMatchMusic(benchmark::State& state)
{
    const SoundGen::Score score = matchScore();
    double made = 0.0;
    for (auto _ : state) {
        const SoundGen::RenderedMusic music = render(state, score);
        benchmark::DoNotOptimize(SoundGen::encodeMusic(music));
        // Counted once per pass although two steps ran, so the rate is that of both in sequence:
        // rendering at 30 and encoding at 60 would give 20 together.
        made += seconds(music);
    }
    state.counters["x_realtime"] = benchmark::Counter(made, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderAndEncodeMatchMusic)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SynthesiseEffectBank(benchmark::State& state)
{
    std::string text, error;
    SoundGen::EffectBank bank;
    if (!SoundGen::readTextFile(kSources + "se/se_bank.sfx", &text) || !SoundGen::parseEffectBank(text, "se_bank.sfx", &bank, &error))
        std::abort();
    for (auto _ : state) {
        // One iteration is the whole bank, so the reported time grows with the number of recipes;
        // reading and parsing stay outside it.
        for (const SoundGen::EffectRecipe& effect : bank.effects)
            benchmark::DoNotOptimize(SoundGen::synthesiseEffect(effect, bank.sampleRate));
    }
}
BENCHMARK(BM_SynthesiseEffectBank)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
