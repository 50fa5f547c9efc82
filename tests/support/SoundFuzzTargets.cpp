#include "SoundFuzzTargets.h"

#include "platform/audio/AdxDecoder.h"
#include "platform/audio/AudioMixer.h"
#include "runtime/SoundSystemXAudio2.h"
#include "runtime/SoundWaveBank.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kEntriesTried = 32;
constexpr uint32_t kFramesMixed = 2048;

void ensureOfflineEngine()
{
    if (!audioEngineExists()) {
        audioSetOfflineMode(true);
        audioEngineCreate();
        audioMasteringVoiceCreate();
    }
}

struct MemoryFile {
    const uint8_t* data;
    size_t size;
};

int64_t readMemory(void* context, uint64_t offset, void* buffer, size_t count)
{
    const auto* file = static_cast<const MemoryFile*>(context);
    if (offset >= file->size)
        return 0;
    const size_t n = std::min<size_t>(count, file->size - static_cast<size_t>(offset));
    std::memcpy(buffer, file->data + offset, n);
    return static_cast<int64_t>(n);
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
            if (!waveBankEntrySamples(bank, i, bytes, image.size(), &format, &samples, &length))
                continue;
            AudioVoice* voice = audioVoiceCreate(format, 2.0f);
            const float levels[12] = {1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1};
            audioVoiceSetOutputMatrix(voice, format.channels, 6, levels);
            audioVoiceSubmitBuffer(voice, samples, length);
            audioVoiceStart(voice);
            audioMixRender(out.data(), kFramesMixed);
            audioVoiceDestroy(voice);
        }
        freeWaveBank(&bank);
    }

    // The same bytes as a caller's voice bank, through the front end.
    SoundSystemXAudio2 sound;
    sound.loadVoiceBank(0, 0, bytes, image.size());
    for (int32_t cue : {1000, 1001, 1007, 1999}) {
        sound.playVoice(0, cue);
        audioMixRender(out.data(), 256);
    }
    sound.stopAllVoices();
    sound.unloadVoiceBanks();
    return 0;
}

extern "C" int adxFuzzTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> copy(data, data + size);
    MemoryFile file{copy.data(), copy.size()};
    AdxStream stream;
    if (stream.open(&readMemory, &file, copy.size()) != AdxError::None)
        return 0;
    std::vector<int16_t> out(1024 * 2);
    // A looping file never ends: a few times its length is enough to cross the loop.
    const uint64_t limit = std::min<uint64_t>(4ull * stream.header().totalSamples + 1024, 1u << 18);
    for (uint64_t done = 0; done < limit && !stream.finished();)
        done += stream.decode(out.data(), 1024) + 1;
    return 0;
}
