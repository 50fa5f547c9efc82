/*
 * Decodes Microsoft ADPCM and works out how many frames a format's data holds. audioFormatPlayable
 * is the gate: audioFrameCount asks it first, which also rules out a zero block align before the
 * divisions. msAdpcmDecodeBlock sets up the channel states from the preamble, then feeds nibbles
 * through msAdpcmDecodeSample. Its sample count follows the same formula as msAdpcmSamplesPerBlock
 * and audioFrameCount, and the three must stay in step.
 */
#include "platform/audio/AudioFormat.h"

#include "platform/ByteReader.h"

#include <algorithm>
#include <cstring>

// Weights in units of 1/256 for the newer and the older sample: {512, -256} continues the line
// through the two.
const int16_t kMsAdpcmCoefficients[7][2] = {
    {256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232},
};

// Step factors in units of 1/256, indexed by the raw code: small magnitudes shrink the step, large
// ones grow it.
const int16_t kMsAdpcmAdaptation[16] = {
    230, 230, 230, 230, 307, 409, 512, 614, 768, 614, 512, 409, 307, 230, 230, 230,
};

namespace {

constexpr uint32_t kPreambleBytes = 7;


} // namespace

// The sample uses the step before it changes: from step 16, code 7 adds 112 to the prediction and
// leaves a step of 614 * 16 >> 8 = 38; code 8 counts as -8 and leaves 48.
int16_t msAdpcmDecodeSample(MsAdpcmChannel& channel, uint32_t code)
{
    code &= 0x0F;
    const int32_t signedCode = code >= 8 ? static_cast<int32_t>(code) - 16 : static_cast<int32_t>(code);
    const int32_t predicted = (channel.sample1 * channel.coef1 + channel.sample2 * channel.coef2) >> 8;
    const int16_t value = static_cast<int16_t>(
        std::clamp<int64_t>(predicted + static_cast<int64_t>(signedCode) * channel.delta, -32768, 32767));
    channel.sample2 = channel.sample1;
    channel.sample1 = value;
    const int64_t delta = (static_cast<int64_t>(kMsAdpcmAdaptation[code]) * channel.delta) >> 8;
    channel.delta = static_cast<int32_t>(std::clamp<int64_t>(delta, 16, 0x7FFFFF));
    return value;
}

uint32_t msAdpcmSamplesPerBlock(uint32_t blockAlign, uint32_t channels)
{
    if (channels == 0 || blockAlign < kPreambleBytes * channels)
        return 0;
    // Two samples per byte, shared among the channels, plus the two whole ones in the preamble: 70
    // bytes mono give (70 - 7) * 2 + 2 = 128, as do 140 bytes stereo.
    return (blockAlign - kPreambleBytes * channels) * 2 / channels + 2;
}

bool audioFormatPlayable(const AudioWaveFormat& format)
{
    if (format.channels == 0 || format.channels > kAudioMaxChannels)
        return false;
    if (format.sampleRate < kAudioMinSampleRate || format.sampleRate > kAudioMaxSampleRate)
        return false;
    switch (format.codec) {
    case AudioCodec::Pcm:
        if (format.bitsPerSample != 8 && format.bitsPerSample != 16)
            return false;
        return format.blockAlign == format.channels * format.bitsPerSample / 8;
    case AudioCodec::MsAdpcm: {
        if (format.bitsPerSample != 4)
            return false;
        const uint32_t samples = msAdpcmSamplesPerBlock(format.blockAlign, format.channels);
        return samples != 0 && samples <= kMsAdpcmMaxBlockSamples;
    }
    }
    return false;
}

uint64_t audioFrameCount(const AudioWaveFormat& format, uint64_t bytes)
{
    if (!audioFormatPlayable(format))
        return 0;
    if (format.codec == AudioCodec::Pcm)
        return bytes / format.blockAlign;
    const uint64_t whole = bytes / format.blockAlign;
    const uint64_t rest = bytes % format.blockAlign;
    uint64_t frames = whole * msAdpcmSamplesPerBlock(format.blockAlign, format.channels);
    // With 70-byte mono blocks, 150 bytes are two blocks of 128 and a rest of 10, which adds 3 * 2
    // + 2 = 8: 264 frames.
    if (rest >= kPreambleBytes * format.channels)
        frames += (rest - kPreambleBytes * format.channels) * 2 / format.channels + 2;
    return frames;
}

uint32_t msAdpcmDecodeBlock(const uint8_t* block, size_t bytes, uint32_t channels, int16_t* out)
{
    if (channels == 0 || channels > kAudioMaxChannels || bytes < kPreambleBytes * channels)
        return 0;
    const uint32_t samples = static_cast<uint32_t>((bytes - kPreambleBytes * channels) * 2 / channels + 2);

    MsAdpcmChannel state[kAudioMaxChannels];
    // The preamble: a predictor byte for each channel, then the little-endian delta, newer and
    // older sample, each for every channel.
    ByteReader preamble(block, kPreambleBytes * channels, ByteReader::Order::Little);
    for (uint32_t c = 0; c < channels; ++c) {
        const uint8_t predictor = preamble.u8();
        // Stops an index past the table. The silence keeps the block's full length, so what
        // follows stays in time.
        if (predictor >= 7) {
            std::memset(out, 0, sizeof(int16_t) * samples * channels);
            return samples;
        }
        state[c].coef1 = kMsAdpcmCoefficients[predictor][0];
        state[c].coef2 = kMsAdpcmCoefficients[predictor][1];
    }
    for (uint32_t c = 0; c < channels; ++c) state[c].delta = preamble.s16();
    for (uint32_t c = 0; c < channels; ++c) state[c].sample1 = preamble.s16();
    for (uint32_t c = 0; c < channels; ++c) state[c].sample2 = preamble.s16();
    const uint8_t* p = block + preamble.position();

    // The preamble's two samples come out oldest first.
    for (uint32_t c = 0; c < channels; ++c) {
        out[c] = static_cast<int16_t>(state[c].sample2);
        out[channels + c] = static_cast<int16_t>(state[c].sample1);
    }

    // Nibbles run high then low, alternating channels when there are two.
    const uint32_t nibbles = (samples - 2) * channels;
    int16_t* o = out + 2 * channels;
    for (uint32_t n = 0; n < nibbles; ++n) {
        // In stereo the high nibble is channel 0 and the low one channel 1; in mono both belong to
        // the one channel.
        const uint8_t byte = p[n / 2];
        *o++ = msAdpcmDecodeSample(state[n % channels], (n & 1) ? (byte & 0x0F) : (byte >> 4));
    }
    return samples;
}
