#pragma once

#include <cstddef>
#include <cstdint>

// The sample formats the mixer plays from memory: 8-bit unsigned and 16-bit signed
// little-endian PCM, and Microsoft ADPCM (4-bit samples in blocks, each opening with a
// predictor choice, a step and two whole samples per channel). Mono or stereo only.

enum class AudioCodec : uint8_t {
    Pcm,
    MsAdpcm,
};

struct AudioWaveFormat {
    AudioCodec codec = AudioCodec::Pcm;
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint16_t bitsPerSample = 0;  // 8 or 16 for PCM, 4 for ADPCM
    uint16_t blockAlign = 0;     // bytes of one frame (PCM) or one block (ADPCM)
};

constexpr int kAudioMaxChannels = 2;
// The source rates a voice accepts.
constexpr uint32_t kAudioMinSampleRate = 1000;
constexpr uint32_t kAudioMaxSampleRate = 200000;
// The largest ADPCM block the mixer decodes, in samples per channel.
constexpr uint32_t kMsAdpcmMaxBlockSamples = 4096;

// The seven predictor pairs of every Microsoft ADPCM stream, and the step adaptation.
extern const int16_t kMsAdpcmCoefficients[7][2];
extern const int16_t kMsAdpcmAdaptation[16];

// One channel's decoder state between ADPCM samples.
struct MsAdpcmChannel {
    int32_t coef1 = 256;
    int32_t coef2 = 0;
    int32_t delta = 16;
    int32_t sample1 = 0;  // the newest sample
    int32_t sample2 = 0;
};

// The sample a 4-bit code (0-15) gives and the state it leaves. The step is kept between
// 16 and 0x7FFFFF: a run of large codes in a broken block cannot overflow it.
int16_t msAdpcmDecodeSample(MsAdpcmChannel& channel, uint32_t code);

// Samples per channel of a whole ADPCM block; 0 when the block cannot hold the per-channel
// preamble (7 bytes each) for its channels.
uint32_t msAdpcmSamplesPerBlock(uint32_t blockAlign, uint32_t channels);

// Whether a voice can be made for the format: PCM of 8 or 16 bits with a block align of one
// frame, or ADPCM whose block holds its preamble and at most kMsAdpcmMaxBlockSamples;
// 1 or 2 channels; a rate the mixer accepts.
bool audioFormatPlayable(const AudioWaveFormat& format);

// Sample frames in `bytes` of data in the format (a short last ADPCM block counts the
// samples it holds; a partial PCM frame counts nothing).
uint64_t audioFrameCount(const AudioWaveFormat& format, uint64_t bytes);

// Decode one ADPCM block of `bytes` (at most one block align) into interleaved samples.
// Returns the samples per channel written: 0 when the block is shorter than its preamble;
// a block naming a predictor past the seventh decodes as silence.
uint32_t msAdpcmDecodeBlock(const uint8_t* block, size_t bytes, uint32_t channels, int16_t* out);
