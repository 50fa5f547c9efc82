// Endless play's voice banks: the loader reads the 24 characters' banks into memory (at most
// 150 ms), and a new opponent's bank is taken from its image (at most 2 ms).

#include "formats/XwbWriter.h"
#include "runtime/SoundSystemXAudio2.h"
#include "solo/EndlessVoiceImages.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace {

// A working folder with 24 voice banks like the game's: 40 short ADPCM calls each.
struct VoiceFolder {
    VoiceFolder()
    {
        char pattern[] = "/tmp/tumbalo-endless-bench-XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        folder = pattern;
        previous = std::filesystem::current_path();
        std::filesystem::create_directories(folder / "gameAsset/ps4/gameAsset");
        std::filesystem::create_directories(folder / "gameAsset/sound/voice");
        std::filesystem::current_path(folder);
        for (int c = 0; c < 24; ++c) {
            XwbWriter::Bank bank;
            for (int call = 0; call < 40; ++call) {
                std::vector<int16_t> samples(2400);
                for (size_t i = 0; i < samples.size(); ++i)
                    samples[i] = static_cast<int16_t>(8000 * std::sin(0.02 * (c + 3) * static_cast<double>(i + call)));
                bank.addAdpcm(1, 16000, samples);
            }
            char name[64];
            std::snprintf(name, sizeof name, "gameAsset/sound/voice/voice%02d_bank.xwb", c);
            const std::vector<uint8_t> bytes = bank.build();
            std::ofstream(folder / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
    }
    ~VoiceFolder()
    {
        std::filesystem::current_path(previous);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    std::filesystem::path folder;
    std::filesystem::path previous;
};

void BM_EndlessLoadTwentyFourVoiceBanks(benchmark::State& state)
{
    VoiceFolder folder;
    int loaded = 0;
    for (auto _ : state) {
        Nubi::Endless::VoiceImages images;
        images.loadMissing();
        loaded = 0;
        for (uint8_t* d : images.data) loaded += d != nullptr;
        images.release();
    }
    if (loaded != 24) state.SkipWithError("not every bank was read");
}
BENCHMARK(BM_EndlessLoadTwentyFourVoiceBanks)->Unit(benchmark::kMillisecond);

void BM_EndlessVoiceBankFromImage(benchmark::State& state)
{
    VoiceFolder folder;
    Nubi::Endless::VoiceImages images;
    images.loadMissing();
    SoundSystemXAudio2 sound;
    int character = 0;
    for (auto _ : state) {
        // Another character each time, so the bank is parsed rather than found loaded.
        sound.loadVoiceBank(1, character, images.data[character], images.size[character]);
        character = (character + 1) % 24;
    }
    sound.unloadVoiceBanks();
    images.release();
}
BENCHMARK(BM_EndlessVoiceBankFromImage)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
