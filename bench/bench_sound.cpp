// The sound front end and input service as the frame loop sees them, the mixer at full load
// and the ADX decoder against real time.

#include "formats/AdxWriter.h"
#include "formats/NarcWriter.h"
#include "formats/XwbWriter.h"
#include "platform/audio/AdxDecoder.h"
#include "platform/audio/AudioKit.h"
#include "platform/audio/AudioMixer.h"
#include "platform/vyn/Vyn.h"
#include "platform/vyn/VynTest.h"
#include "runtime/FileArchive.h"
#include "runtime/Input.h"
#include "runtime/SoundSystemXAudio2.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::vector<int16_t> wave(size_t frames, uint32_t channels)
{
    std::vector<int16_t> v(frames * channels);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<int16_t>(9000 * std::sin(0.013 * static_cast<double>(i)) + 3000 * std::sin(0.31 * static_cast<double>(i)));
    return v;
}

// A working folder with the sound files of a running game: an effect bank of long 44.1 kHz
// effects, a voice bank in ADPCM and a looping piece of music.
struct SoundFolder {
    SoundFolder()
    {
        char pattern[] = "/tmp/tumbalo-sound-bench-XXXXXX";
        if (!mkdtemp(pattern))
            std::abort();
        folder = pattern;
        previous = std::filesystem::current_path();
        std::filesystem::create_directories(folder / "gameAsset/ps4/gameAsset");
        std::filesystem::current_path(folder);
        XwbWriter::Bank effects;
        for (int e = 0; e < 20; ++e) effects.addPcm16(e % 2 + 1, 44100, wave(44100 * 2, e % 2 + 1));
        write("se/se_bank.xwb", effects.build());
        XwbWriter::Bank voices;
        for (int e = 0; e < 4; ++e) voices.addAdpcm(1, 32000, wave(32000 * 2, 1));
        write("voice/voice00_bank.xwb", voices.build());
        AdxWriter::Options music;
        music.loop = true;
        music.loopEnd = 48000 * 4;
        write("bgm/bgm02.adx", AdxWriter::encode(wave(48000 * 4, 2), music));
    }
    ~SoundFolder()
    {
        std::error_code ec;
        std::filesystem::current_path(previous, ec);
        std::filesystem::remove_all(folder, ec);
    }
    void write(const std::string& relative, const std::vector<uint8_t>& bytes)
    {
        const std::filesystem::path path = folder / "gameAsset/sound" / relative;
        std::filesystem::create_directories(path.parent_path());
        Formats::writeFileBytesMakingFolders(path.string(), bytes);
    }
    std::filesystem::path folder;
    std::filesystem::path previous;
};

// The front end with 16 effects, 4 voices and music 1 on every stream slot.
void startEverything()
{
    soundSystem = new SoundSystemXAudio2();
    soundSystem->init();
    for (int e = 0; e < kSoundSeVoices; ++e) soundSystem->playSe(e, 1.0f);
    for (int slot = 0; slot < kSoundVoiceBankSlots; ++slot) soundSystem->loadVoiceBank(slot, 0);
    for (int c = 0; c < kSoundVoiceChannels; ++c) soundSystem->playVoice(c, 1000 + c);
    for (int slot = 0; slot < kSoundStreamSlots; ++slot) {
        soundSystem->prepareStream(slot, 1);
        soundSystem->playPrepared(slot);
    }
    AudioKit::kitTestWaitDecoded(10000);
    soundSystem->update();
}

void stopEverything()
{
    soundSystem->term();
    delete soundSystem;
    soundSystem = nullptr;
}

// One frame's input poll, sound update, file pump and platform step.
void BM_FrameServices(benchmark::State& state)
{
    SoundFolder folder;
    const std::string data = (folder.folder / "data").string();
    VynTest::reset(data.c_str());
    audioSetOfflineMode(true);
    fileSystemInit();
    Input::InputPf* input = Input::InputPf::create();
    startEverything();
    soundStreamChannelFadeIn(0, 1 << 30);  // a fade runs every frame
    std::vector<float> out(800 * 2);
    for (auto _ : state) {
        Core_execute();
        input->pollAll();
        soundSystem->update();
        filePumpRequests();
        state.PauseTiming();
        audioMixRender(out.data(), 800);  // the device's share of a frame, off the clock
        state.ResumeTiming();
    }
    stopEverything();
    Input::InputPf::destroy();
    fileSystemTerm();
    vynShutdown();
    audioSetOfflineMode(false);
}
BENCHMARK(BM_FrameServices)->Unit(benchmark::kMicrosecond);

// One second of output from 26 sources: 16 effects resampled from 44.1 kHz, 4 ADPCM voices
// from 32 kHz and 6 music streams.
void BM_MixOneSecond26Sources(benchmark::State& state)
{
    SoundFolder folder;
    audioSetOfflineMode(true);
    startEverything();
    std::vector<float> out(48000 * 2);
    int sources = 0;
    for (auto _ : state) {
        state.PauseTiming();
        stopEverything();
        startEverything();
        sources = audioVoicesInUse();
        state.ResumeTiming();
        // The decoder thread refills the music rings between device-sized blocks.
        for (uint32_t at = 0; at < 48000; at += 1024) {
            audioMixRender(out.data() + at * 2, std::min<uint32_t>(1024, 48000 - at));
            state.PauseTiming();
            AudioKit::kitTestWaitDecoded(10000);
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["sources"] = sources;
    stopEverything();
    audioSetOfflineMode(false);
}
BENCHMARK(BM_MixOneSecond26Sources)->Unit(benchmark::kMillisecond);

// Ten seconds of 48 kHz stereo music; "x_realtime" is how many times faster than playing.
void BM_AdxDecodeTenSeconds(benchmark::State& state)
{
    AdxWriter::Options options;
    std::vector<uint8_t> file = AdxWriter::encode(wave(48000 * 10, 2), options);
    std::vector<int16_t> out(4096 * 2);
    for (auto _ : state) {
        AdxStream stream;
        stream.open(&AdxWriter::readEncoded, &file, file.size());
        while (!stream.finished()) stream.decode(out.data(), 4096);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["x_realtime"] =
        benchmark::Counter(10.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AdxDecodeTenSeconds)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
