/*
 * Runs arbitrary bytes through the wave bank and ADX readers, plays or decodes whatever they
 * accept, and builds the seed files for such runs. A wave bank input goes two ways: parsed
 * directly with one voice for each entry, then loaded through the sound system and played by cue.
 * Both ways mix through a single engine in offline mode, which is made on first use and stays for
 * later inputs. The mixed and decoded samples are not looked at: a run only shows that the readers
 * get through the bytes.
 */
#include "SoundFuzzTargets.h"

#include "platform/audio/AdxDecoder.h"
#include "platform/audio/AudioMixer.h"
#include "runtime/SoundSystemXAudio2.h"
#include "runtime/SoundWaveBank.h"

#include "formats/AdxWriter.h"
#include "formats/XwbWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Both caps bound the work of one input, whatever entry count its header claims: at most 32 x 2048
// = 65536 frames in the direct pass, then 4 x 256 = 1024 for the cues.
constexpr uint32_t kEntriesTried = 32;
constexpr uint32_t kFramesMixed = 2048;

void ensureOfflineEngine()
{
    // An engine that already exists is kept as it is; offline mode is set before a new one is
    // created.
    if (!audioEngineExists()) {
        audioSetOfflineMode(true);
        audioEngineCreate();
        audioMasteringVoiceCreate();
    }
}

} // namespace

extern "C" int waveBankFuzzTestOneInput(const uint8_t* data, size_t size)
{
    ensureOfflineEngine();
    // A copy of exactly `size` bytes, so a read past the end is caught by the sanitizer.
    std::vector<uint8_t> image(data, data + size);
    const uint8_t* bytes = image.empty() ? nullptr : image.data();
    std::vector<float> out(kFramesMixed * 2);

    WaveBankRecord bank;
    if (parseWaveBank(bytes, image.size(), &bank) == kWaveBankOk) {
        for (uint32_t i = 0; i < std::min(bank.entryCount, kEntriesTried); ++i) {
            AudioWaveFormat format;
            const uint8_t* samples = nullptr;
            uint32_t length = 0;
            // An entry without usable samples is passed over, and the ones after it are still
            // tried.
            if (!waveBankEntrySamples(bank, i, bytes, image.size(), &format, &samples, &length))
                continue;
            AudioVoice* voice = audioVoiceCreate(format, 2.0f);
            const float levels[12] = {1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1};
            audioVoiceSetOutputMatrix(voice, format.channels, 6, levels);
            // The loop region as the file says, unchecked: the mixer must refuse a bad one itself.
            audioVoiceSubmitBuffer(voice, samples, length, bank.entries[i].loopStart, bank.entries[i].loopLength);
            audioVoiceStart(voice);
            audioMixRender(out.data(), kFramesMixed);
            // Gone before the next turn, so the next entry is mixed without this one.
            audioVoiceDestroy(voice);
        }
        freeWaveBank(&bank);
    }

    // The same bytes as a caller's voice bank, through the front end.
    SoundSystemXAudio2 sound;
    sound.loadVoiceBank(0, 0, bytes, image.size());
    // The cues are asked for whatever became of the load, so cues with no wave behind them are
    // tried as well.
    for (int32_t cue : {1000, 1001, 1007, 1999}) {
        sound.playVoice(0, cue);
        audioMixRender(out.data(), 256);
    }
    // Voices stop before their banks go, and both happen while the image they were loaded from
    // still exists.
    sound.stopAllVoices();
    sound.unloadVoiceBanks();
    return 0;
}

extern "C" int adxFuzzTestOneInput(const uint8_t* data, size_t size)
{
    // The stream reads through a pointer to this copy, so the copy is declared first and outlives
    // it.
    std::vector<uint8_t> copy(data, data + size);
    AdxStream stream;
    if (stream.open(&AdxWriter::readEncoded, &copy, copy.size()) != AdxError::None)
        return 0;
    std::vector<int16_t> out(1024 * 2);
    // A looping file never ends: a few times its length is enough to cross the loop.
    const uint64_t limit = std::min<uint64_t>(4ull * stream.header().totalSamples + 1024, 1u << 18);
    // The extra 1 on each turn ends the loop even when decode keeps returning 0 without finishing.
    for (uint64_t done = 0; done < limit && !stream.finished();)
        done += stream.decode(out.data(), 1024) + 1;
    return 0;
}

namespace {

// A sine of amplitude 9000, well inside 16 bits. The rate is radians per stored value, not per
// frame, so in interleaved stereo the right channel runs one step ahead of the left.
std::vector<int16_t> wave(size_t frames, uint32_t channels, double rate)
{
    std::vector<int16_t> v(frames * channels);
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<int16_t>(9000 * std::sin(rate * static_cast<double>(i)));
    return v;
}

} // namespace

std::vector<std::vector<uint8_t>> waveBankFuzzSeeds()
{
    std::vector<std::vector<uint8_t>> seeds;
    XwbWriter::Bank mixed;
    mixed.addPcm16(1, 48000, wave(50, 1, 0.1));
    mixed.addPcm8(2, 22050, std::vector<uint8_t>(40, 200));
    mixed.addAdpcm(1, 44100, wave(300, 1, 0.05), 10);
    mixed.addAdpcm(2, 32000, wave(250, 2, 0.07), 0);
    mixed.addRaw(XwbWriter::miniFormat(1, 2, 48000, 10, false), std::vector<uint8_t>(64, 1));
    // Loops name entries by the order they were added. Each lies inside its wave, and the one on
    // entry 3 covers all of its 250 frames.
    mixed.setLoop(0, 10, 30);
    mixed.setLoop(2, 100, 150);
    mixed.setLoop(3, 0, 250);
    seeds.push_back(mixed.build());
    XwbWriter::Bank compact;
    compact.addPcm16(2, 48000, wave(20, 2, 0.2));
    compact.addPcm16(2, 48000, wave(30, 2, 0.3));
    // The one format passed here serves the whole compact bank, so both waves share channel count
    // and rate.
    seeds.push_back(compact.build(true, XwbWriter::miniFormat(0, 2, 48000, 4, true)));
    seeds.push_back(XwbWriter::Bank().build());
    return seeds;
}

std::vector<std::vector<uint8_t>> adxFuzzSeeds()
{
    std::vector<std::vector<uint8_t>> seeds;
    AdxWriter::Options stereo;
    seeds.push_back(AdxWriter::encode(wave(200, 2, 0.04), stereo));
    AdxWriter::Options looping;
    looping.channels = 1;
    looping.sampleRate = 22050;
    looping.loop = true;
    // The loop ends 10 samples before the end of the 160-sample wave, so there is data past the
    // loop end.
    looping.loopStart = 40;
    looping.loopEnd = 150;
    seeds.push_back(AdxWriter::encode(wave(160, 1, 0.09), looping));
    return seeds;
}

